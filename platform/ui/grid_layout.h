#pragma once
// Lays its active children out in rows, in child order, centred on the object. It lays them out
// again only when the children or their order change, so code may move children by hand in
// between (a swap animation) and the grid puts them in their cells once the order changes.

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace platform {

class GridLayout : public Component {
  public:
    VELUNOR_CLONEABLE(GridLayout)

    Vec2 cellSize{150, 150};
    Vec2 spacing{10, 10};
    int columns = 0;  // cells per row; 0 fits as many as the object's width allows

    void LateUpdate() override { LayOutIfChanged(); }
    void LayOutIfChanged();
    void LayOut();
    int ColumnsUsed(int childCount) const;

  private:
    std::uint64_t laidOutVersion_ = ~std::uint64_t{0};
};

}  // namespace platform
