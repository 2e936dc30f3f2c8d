#pragma once
// Holds a phase flag of the run (EmFTP, Em7Zip) true for one scope, and
// false again on every way out of it, an exception included: the cancel
// button reads the flag to know whether there is anything to cancel.

#include <atomic>

namespace tn {

class TFlagAndamento {
public:
    explicit TFlagAndamento(std::atomic<bool>* flag) : FFlag(flag) {
        if (FFlag) {
            FFlag->store(true);
        }
    }
    ~TFlagAndamento() {
        if (FFlag) {
            FFlag->store(false);
        }
    }
    TFlagAndamento(const TFlagAndamento&) = delete;
    TFlagAndamento& operator=(const TFlagAndamento&) = delete;

private:
    std::atomic<bool>* FFlag;
};

} // namespace tn
