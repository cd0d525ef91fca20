#pragma once
// The Khmer-aware text measure: the number of characters of a word that are not attached marks.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

class KRO_StringService {
  public:
    // The non-counting characters (the lines of "special_char"). Only entries of exactly one
    // UTF-16 code unit can ever match a character.
    const std::vector<std::string>& references() const { return references_; }
    void SetReferences(std::vector<std::string> references);

    // Number of UTF-16 code units of `word` that equal no entry of references().
    int GetLength(std::string_view word) const;

    // Whole-file text helpers on the persistent data folder.
    void SaveFile(const std::string& content, const std::string& fileName) const;
    // The file's text, or the empty string when it is missing or unreadable.
    std::string LoadFile(const std::string& fileName) const;

  private:
    std::vector<std::string> references_;
    // One bit per UTF-16 code unit: set when that unit is a non-counting character. Built once
    // per SetReferences, so measuring is one lookup per character.
    std::bitset<65536> attached_;
};
