#pragma once
// A fixed set of worker threads taking tasks in submission order. Each task
// gets the index of the worker running it, so per-worker state (a
// compressor) needs no locking. The destructor finishes the queued tasks
// and joins the threads.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tn::zip {

class TnPoolTrabalho {
public:
    using Tarefa = std::function<void(unsigned trabalhador)>;

    explicit TnPoolTrabalho(unsigned trabalhadores);
    ~TnPoolTrabalho();
    TnPoolTrabalho(const TnPoolTrabalho&) = delete;
    TnPoolTrabalho& operator=(const TnPoolTrabalho&) = delete;

    void Submeter(Tarefa tarefa);
    unsigned Trabalhadores() const { return static_cast<unsigned>(FThreads.size()); }

private:
    void Executar(unsigned indice);

    std::mutex FMutex;
    std::condition_variable FTem;
    std::deque<Tarefa> FFila;
    bool FParar = false;
    std::vector<std::thread> FThreads;
};

} // namespace tn::zip
