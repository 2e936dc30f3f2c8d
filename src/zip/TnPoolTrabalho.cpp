/*
 * Runs submitted tasks on a fixed set of threads that share one queue under FMutex. Submeter
 * appends and wakes a waiter; Executar is the loop of a thread, popping from the front and running
 * the task after the lock is released.
 */
#include "zip/TnPoolTrabalho.h"

namespace tn::zip {

TnPoolTrabalho::TnPoolTrabalho(unsigned trabalhadores) {
    if (trabalhadores == 0) {
        trabalhadores = 1;
    }
    FThreads.reserve(trabalhadores);
    for (unsigned i = 0; i < trabalhadores; ++i) {
        FThreads.emplace_back([this, i] { Executar(i); });
    }
}

TnPoolTrabalho::~TnPoolTrabalho() {
    {
        std::lock_guard<std::mutex> trava(FMutex);
        FParar = true;
    }
    FTem.notify_all();
    for (auto& t : FThreads) {
        t.join();
    }
}

void TnPoolTrabalho::Submeter(Tarefa tarefa) {
    {
        std::lock_guard<std::mutex> trava(FMutex);
        FFila.push_back(std::move(tarefa));
    }
    FTem.notify_one();
}

void TnPoolTrabalho::Executar(unsigned indice) {
    for (;;) {
        Tarefa tarefa;
        {
            std::unique_lock<std::mutex> trava(FMutex);
            FTem.wait(trava, [this] { return FParar || !FFila.empty(); });
            // Empty after the wait means FParar is set; tasks still queued at the stop run first.
            if (FFila.empty()) {
                return;
            }
            tarefa = std::move(FFila.front());
            FFila.pop_front();
        }
        tarefa(indice);
    }
}

} // namespace tn::zip
