/*
 * Measures words by testing their UTF-16 units against a bit table, which counts every unit until
 * SetReferences has filled it, and reads and writes whole text files in the persistent data
 * folder.
 */
#include "core/string_service.h"

#include "platform/store/data_folder.h"
#include "platform/store/file_io.h"
#include "platform/text/utf8.h"

void KRO_StringService::SetReferences(std::vector<std::string> references) {
    references_ = std::move(references);
    // Starting from a cleared table lets a second call replace the marks instead of adding to
    // them.
    attached_.reset();
    for (const std::string& entry : references_) {
        std::u16string units = platform::text::ToUtf16(entry);
        if (units.size() == 1) attached_.set(units[0]);
    }
}

int KRO_StringService::GetLength(std::string_view word) const {
    int count = 0;
    for (char16_t unit : platform::text::ToUtf16(word))
        if (!attached_.test(unit)) ++count;
    return count;
}

void KRO_StringService::SaveFile(const std::string& content, const std::string& fileName) const {
    platform::WriteFileAtomic(platform::JoinPath(platform::PersistentDataPath(), fileName),
                              content);
}

std::string KRO_StringService::LoadFile(const std::string& fileName) const {
    auto text = platform::ReadFileText(platform::PersistentDataPath() + "/" + fileName);
    return text ? *text : std::string();
}
