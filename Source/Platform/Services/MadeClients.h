// Every client of one kind (the object store, the game network) that the process made, and the
// process's own one among them: made at first use on the data folder's database. One that is
// replaced (the data folder changed, a test forgot it) stays alive, as a bridge's job may still
// answer through it, and is still stopped at exit and waited for on a fixed step.
#pragma once

#include "Platform/Services/DataFolder.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

template <class Client>
class MadeClients {
public:
    Client* Shared() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_shared) {
            DataFolder_Ensure();
            m_shared = new Client(DataFolder_Path() + "/skarvo.db");
            m_made.emplace_back(m_shared);
        }
        return m_shared;
    }
    // The next Shared() makes a new one (of the data folder of then); this one's work ends first.
    void Reset() {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_shared)
            m_shared->WaitIdle(5000);
        m_shared = nullptr;
    }
    // At exit: each stops answering (see the client's StopAnswering).
    void StopAll() {
        for (Client* each : All())
            each->StopAnswering();
    }
    // Waits up to timeoutMs for each to answer what was asked of it; false when one has not.
    bool WaitAllIdle(int timeoutMs) {
        bool idle = true;
        for (Client* each : All())
            idle = each->WaitIdle(timeoutMs) && idle;
        return idle;
    }

private:
    // Outside the lock: an answer being given may still ask for the shared one.
    std::vector<Client*> All() {
        std::vector<Client*> all;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::unique_ptr<Client>& each : m_made)
            all.push_back(each.get());
        return all;
    }

    std::mutex m_mutex;
    Client* m_shared = nullptr;
    std::vector<std::unique_ptr<Client>> m_made;
};

}  // namespace plat
