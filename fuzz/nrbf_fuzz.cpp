// The progress file reader: every MS-NRBF reader over the same bytes, and what it read written
// back. A stream the reader accepts must be one the writer can write again, and that output
// must read back and write to the same bytes: a table the game loads is a table it can save.

#include <span>

#include "fuzz/fuzz_support.h"
#include "platform/store/nrbf.h"

namespace nrbf = platform::nrbf;

VELUNOR_FUZZ_TARGET(text) {
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                        text.size());

    (void)nrbf::ReadByteArray(bytes);
    (void)nrbf::ReadTableList(bytes);
    if (auto table = nrbf::ReadTable(bytes)) {
        nrbf::Bytes written = nrbf::WriteTable(table.Get());
        auto again = nrbf::ReadTable(written);
        FUZZ_CHECK(again.Ok());
        FUZZ_CHECK(nrbf::WriteTable(again.Get()) == written);
    }

    auto value = nrbf::Read(bytes);
    if (!value || value.Get().IsNull()) return;
    auto written = nrbf::Write(value.Get());
    if (!written) return;  // a root the writer has no form for (say a lone boxed primitive)
    auto again = nrbf::Read(written.Get());
    FUZZ_CHECK(again.Ok());
    auto rewritten = nrbf::Write(again.Get());
    FUZZ_CHECK(rewritten.Ok() && rewritten.Get() == written.Get());
}
