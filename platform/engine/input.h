#pragma once
// Input as the game reads it: named buttons ("Submit", "Cancel"), axes ("Horizontal",
// "Vertical", raw "Mouse X" / "Mouse Y"), the primary pointer, touches and keys.
//
// Hosts feed events into the InputSystem between frames; the engine latches them at the start
// of a frame, so "went down this frame" holds for exactly one frame. Keys map onto the named
// buttons and axes as players expect: Escape is the back key and "Cancel", Enter and Space are
// "Submit", the arrow keys drive "Horizontal" and "Vertical".

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace platform {

enum class Key { Escape, Return, Space, Left, Right, Up, Down, Back };

class InputSystem {
  public:
    // Host side: events for the next frame.
    void QueueKeyDown(Key key);
    void QueueKeyUp(Key key);
    void QueueButtonDown(const std::string& name);
    void QueueButtonUp(const std::string& name);
    void QueuePointerDown(Vec2 position);
    void QueuePointerUp(Vec2 position);
    void QueuePointerMove(Vec2 position);
    void SetTouchCount(int touches) { touchCount_ = touches; }
    void SetAxis(const std::string& name, float value) { axes_[name] = value; }
    // A turn of the mouse wheel or a touchpad's two-finger scroll at canvas point `at`, in wheel
    // notches (y > 0 away from the player, x > 0 to the right; a touchpad sends fractions).
    // Summed until the frame. The wheel turns under a pointer that need not be pressed.
    void QueueScroll(Vec2 notches, Vec2 at) {
        queuedScroll_.x += notches.x;
        queuedScroll_.y += notches.y;
        queuedScrollAt_ = at;
    }

    // Engine side.
    void BeginFrame();

    // Game side.
    bool GetButtonDown(std::string_view name) const;
    bool GetButton(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    float GetAxis(std::string_view name) const;
    float GetAxisRaw(std::string_view name) const { return GetAxis(name); }
    bool GetKeyDown(Key key) const;
    bool GetKey(Key key) const;
    // Every arrow pressed since the last frame, in order, as a unit step ({-1, 0} for Left, y
    // up): a press released again before the frame still counts, where the axes see nothing.
    const std::vector<Vec2>& NavigationPresses() const { return navigationPresses_; }
    bool GetMouseButtonDown(int button) const { return button == 0 && pointerDownThisFrame_; }
    bool GetMouseButton(int button) const { return button == 0 && pointerHeld_; }
    bool GetMouseButtonUp(int button) const { return button == 0 && pointerUpThisFrame_; }
    Vec2 mousePosition() const { return pointer_; }
    Vec2 mouseScrollDelta() const { return scroll_; }  // this frame's scroll, in notches
    Vec2 scrollPosition() const { return scrollAt_; }  // where it turned (canvas units)
    int touchCount() const { return touchCount_; }
    bool multiTouchEnabled() const { return multiTouch_; }
    void SetMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }

  private:
    struct QueuedEvent {
        enum class Kind {
            KeyDown,
            KeyUp,
            ButtonDown,
            ButtonUp,
            PointerDown,
            PointerUp,
            PointerMove
        };
        Kind kind;
        Key key = Key::Escape;
        std::string name;
        Vec2 position;
    };
    std::vector<QueuedEvent> queue_;

    std::set<std::string, std::less<>> buttonsHeld_, buttonsDown_, buttonsUp_;
    std::set<Key> keysHeld_, keysDown_;
    std::vector<Vec2> navigationPresses_;
    std::map<std::string, float, std::less<>> axes_;
    std::map<std::string, float, std::less<>> keyAxes_;
    Vec2 pointer_;
    Vec2 previousPointer_;
    bool pointerHeld_ = false;
    bool pointerDownThisFrame_ = false;
    bool pointerUpThisFrame_ = false;
    Vec2 queuedScroll_, queuedScrollAt_;
    Vec2 scroll_, scrollAt_;
    int touchCount_ = 0;
    bool multiTouch_ = true;
};

// Static view of the current engine's input.
class Input {
  public:
    static bool GetButtonDown(std::string_view name);
    static bool GetButton(std::string_view name);
    static bool GetButtonUp(std::string_view name);
    static float GetAxis(std::string_view name);
    static float GetAxisRaw(std::string_view name);
    static bool GetKeyDown(Key key);
    static std::vector<Vec2> NavigationPresses();
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static bool GetMouseButton(int button);
    static Vec2 mousePosition();
    static Vec2 mouseScrollDelta();
    static Vec2 scrollPosition();
    static int touchCount();
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool enabled);
};

}  // namespace platform
