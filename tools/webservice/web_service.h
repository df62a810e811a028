// The reference web service: POSTs to the request path are database commands, GETs are files
// of the data folder; plain HTTP, or HTTPS when a certificate and key are given.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "db_commands.h"
#include "storage.h"
#include "transfer_limits.h"

class GuardedServer;

struct ServiceOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    DatabaseAddress database;
    std::string dataFolder;
    std::string certFile;  // both given: HTTPS
    std::string keyFile;
    std::string requestPath = "//api//example//jsondata";  // slashes collapsed when compared
    size_t fileLimit = 256u << 20;
    TransferLimits transfer;  // body size, request time, connections served at once
    CommandLimits limits;
    int connections = 8;  // pooled database connections
    bool quiet = false;   // no request log lines
};

class WebService {
public:
    explicit WebService(ServiceOptions options);
    ~WebService();
    WebService(const WebService&) = delete;
    WebService& operator=(const WebService&) = delete;

    // Opens the database, listens and starts serving on threads of its own.
    bool Start(std::string& error);
    void Stop();
    int Port() const { return m_port; }
    bool Secure() const { return !m_options.certFile.empty(); }
    // "http://127.0.0.1:PORT" (or https).
    std::string BaseUrl() const;

private:
    void InstallRoutes();

    ServiceOptions m_options;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<GuardedServer> m_server;
    int m_port = 0;
};
