#pragma once
#include "storage/Database.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace lx::server {

// A fixed number of connections shared by the request threads. A lease hands one back when it
// goes out of scope; a broken connection is replaced on the next lease.
class ConnectionPool {
public:
    using Factory = std::function<std::unique_ptr<DbConnection>()>;
    ConnectionPool(Factory factory, size_t size);

    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<DbConnection> c) : _pool(pool), _conn(std::move(c)) {}
        Lease(Lease&&) = delete;
        ~Lease() { _pool.Return(std::move(_conn)); }
        DbConnection* operator->() { return _conn.get(); }
        DbConnection& operator*() { return *_conn; }
    private:
        ConnectionPool& _pool;
        std::unique_ptr<DbConnection> _conn;
    };

    Lease Acquire();

private:
    void Return(std::unique_ptr<DbConnection> c);
    Factory _factory;
    std::mutex _mutex;
    std::condition_variable _available;
    std::vector<std::unique_ptr<DbConnection>> _idle;
    size_t _size, _open = 0;
};

}  // namespace lx::server
