/*
 * Wraps a sphinxbase n-gram model behind a small lookup class. Open creates the log table, loads
 * the model with it and hands out an object only when both exist, so Log10 can use them unchecked.
 */
#include "tools/word_frequency.h"

#include <sphinxbase/err.h>
#include <sphinxbase/logmath.h>
#include <sphinxbase/ngram_model.h>

#include "platform/store/file_io.h"

namespace Velunor::Tools {

// Owns both handles. The model is released before the log table it was read with.
struct LanguageModelFrequency::Model {
    logmath_t* logmath = nullptr;
    ngram_model_t* ngrams = nullptr;
    ~Model() {
        if (ngrams) ngram_model_free(ngrams);
        if (logmath) logmath_free(logmath);
    }
};

std::unique_ptr<LanguageModelFrequency> LanguageModelFrequency::Open(const std::string& path,
                                                                     std::string* error) {
    // sphinxbase aborts on some unreadable files instead of failing; check first.
    if (!platform::FileExists(path)) {
        if (error) *error = "cannot read " + path;
        return nullptr;
    }
    err_set_logfp(nullptr);  // the reader logs every step to stderr otherwise
    std::unique_ptr<LanguageModelFrequency> lm(new LanguageModelFrequency());
    // Model takes ownership before loading starts, so the early return below frees whatever was
    // created.
    lm->model_ = std::make_unique<Model>();
    // sphinxbase's log base; the model stores its scores in it
    lm->model_->logmath = logmath_init(1.0001, 0, 0);
    if (lm->model_->logmath)
        lm->model_->ngrams =
            ngram_model_read(nullptr, path.c_str(), NGRAM_BIN, lm->model_->logmath);
    if (!lm->model_->ngrams) {
        if (error) *error = path + " is not a binary n-gram model sphinxbase can read";
        return nullptr;
    }
    return lm;
}

// Defined here because unique_ptr needs the complete Model type to delete it.
LanguageModelFrequency::~LanguageModelFrequency() = default;

double LanguageModelFrequency::Log10(const std::string& word, double unknown) const {
    const char* words[] = {word.c_str()};
    if (ngram_wid(model_->ngrams, word.c_str()) == ngram_unknown_wid(model_->ngrams))
        return unknown;
    int32 score = ngram_prob(model_->ngrams, words, 1);
    // A score at or below log zero stands for no probability, so the caller's fallback replaces
    // it.
    if (score <= logmath_get_zero(model_->logmath)) return unknown;
    return logmath_log_to_log10(model_->logmath, score);
}

}  // namespace Velunor::Tools
