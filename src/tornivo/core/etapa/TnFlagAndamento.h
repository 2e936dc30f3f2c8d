#pragma once
// Holds a phase flag of the run (EmFTP, Em7Zip) true for one scope, and
// false again on every way out of it, an exception included: the cancel
// button reads the flag to know whether there is anything to cancel.

#include <atomic>

namespace tn::tornivo {

class TnFlagAndamento {
public:
    explicit TnFlagAndamento(std::atomic<bool>* flag) : FFlag(flag) {
        if (FFlag) {
            FFlag->store(true);
        }
    }
    ~TnFlagAndamento() {
        if (FFlag) {
            FFlag->store(false);
        }
    }
    TnFlagAndamento(const TnFlagAndamento&) = delete;
    TnFlagAndamento& operator=(const TnFlagAndamento&) = delete;

private:
    std::atomic<bool>* FFlag;
};

} // namespace tn::tornivo
