#pragma once
// Word frequency from the CMU Sphinx US English language model (Debian: pocketsphinx-en-us,
// en-us.lm.bin), read through sphinxbase's n-gram reader: the unigram log10 probability of a
// word ("know" -2.15, "bank" -4.00). The model is only read at build time; nothing of it ships.

#include <memory>
#include <string>

namespace Velunor::Tools {

class LanguageModelFrequency {
  public:
    // Opens the binary model; nullptr with the reason in `error`.
    static std::unique_ptr<LanguageModelFrequency> Open(const std::string& path,
                                                        std::string* error);
    ~LanguageModelFrequency();
    LanguageModelFrequency(const LanguageModelFrequency&) = delete;
    LanguageModelFrequency& operator=(const LanguageModelFrequency&) = delete;

    // The word's unigram log10 probability, or `unknown` when the model lacks the word.
    double Log10(const std::string& word, double unknown) const;

  private:
    LanguageModelFrequency() = default;
    struct Model;
    std::unique_ptr<Model> model_;
};

}  // namespace Velunor::Tools
