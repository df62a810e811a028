#include "web_service.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "connection.h"
#include "error_page.h"
#include "file_store.h"
#include "guarded_server.h"
#include "request_body.h"

namespace {

using Clock = std::chrono::steady_clock;

// One line per request on standard error: time, kind, status, duration.
void LogRequest(bool quiet, const std::string& kind, int status, Clock::time_point start) {
    if (quiet) return;
    static std::mutex lock;
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
    std::lock_guard<std::mutex> guard(lock);
    std::fprintf(stderr, "%s %.20s %d %.3f ms\n", stamp, kind.c_str(), status, ms);
}

void SendError(httplib::Response& res, const ServiceError& error) {
    res.status = error.status;
    res.set_content(webservice::ErrorPage(error), "text/html; charset=utf-8");
}

// Words for the statuses the HTTP layer itself answers (size limit, unknown path, ...).
ServiceError ErrorForStatus(int status) {
    switch (status) {
        case 413:
            return {413, "Request too large", "The request is larger than this service accepts."};
        case 404:
            return {404, "Not found", "There is nothing at this address."};
        case 405:
            return {405, "Method not allowed", "This address does not take that kind of request."};
        default:
            return {
                status, "Request failed",
                "The service could not handle the request (HTTP " + std::to_string(status) + ")."};
    }
}

// The answer to a request whose rest is not read: the connection ends after it.
void SendErrorAndClose(httplib::Response& res, const ServiceError& error) {
    SendError(res, error);
    res.set_header("Connection", "close");
    if (Connection* connection = Connection::Serving()) connection->CloseAfterAnswer();
}

// Requests refused on their head alone: methods other than GET, HEAD and POST, and POSTs whose
// body the service will not read. A GET that carries a body is answered and its connection
// closed, so that the body is never taken for a next request.
bool RefusedByHead(const httplib::Request& req, httplib::Response& res, size_t bodyLimit) {
    if (req.method == "POST") {
        const auto refusal = webservice::RefuseBodyByHead(req, bodyLimit);
        if (refusal) SendErrorAndClose(res, *refusal);
        return refusal.has_value();
    }
    if (req.method != "GET" && req.method != "HEAD") {
        SendErrorAndClose(res, ErrorForStatus(405));
        res.set_header("Allow", "GET, HEAD, POST");
        return true;
    }
    const std::string length = req.get_header_value("Content-Length");
    if (req.has_header("Transfer-Encoding") || (!length.empty() && length != "0")) {
        res.set_header("Connection", "close");
        if (Connection* connection = Connection::Serving()) connection->CloseAfterAnswer();
    }
    return false;
}

}  // namespace

WebService::WebService(ServiceOptions options) : m_options(std::move(options)) {}

WebService::~WebService() {
    Stop();
}

std::string WebService::BaseUrl() const {
    return std::string(Secure() ? "https" : "http") + "://" + m_options.host + ":" +
           std::to_string(m_port);
}

bool WebService::Start(std::string& error) {
    m_storage = webservice::OpenStorage(m_options.database, m_options.connections,
                                        m_options.limits.statementMs, error);
    if (!m_storage) return false;
    m_server = std::make_unique<GuardedServer>(m_options.transfer);
    if (Secure() && !m_server->UseTls(m_options.certFile, m_options.keyFile, error)) return false;
    // A second guard: the library's own limit on an announced length.
    m_server->set_payload_max_length(m_options.transfer.bodyBytes);
    InstallRoutes();
    m_port = m_server->Listen(m_options.host, m_options.port, error);
    if (m_port <= 0) return false;
    m_server->Start();
    return true;
}

void WebService::Stop() {
    if (m_server) m_server->Stop();
}

void WebService::InstallRoutes() {
    const std::string requestPath = webservice::CollapseSlashes(m_options.requestPath);
    const size_t bodyLimit = m_options.transfer.bodyBytes;
    using Handled = httplib::Server::HandlerResponse;
    m_server->set_pre_routing_handler(
        [this, bodyLimit](const httplib::Request& req, httplib::Response& res) {
            if (!RefusedByHead(req, res, bodyLimit)) return Handled::Unhandled;
            LogRequest(m_options.quiet, "-", res.status, Clock::now());
            return Handled::Handled;
        });
    // A client that waits for "100 Continue" before it sends its body is refused at once (on
    // this path the library writes no length of its own).
    m_server->set_expect_100_continue_handler(
        [bodyLimit](const httplib::Request& req, httplib::Response& res) {
            if (!RefusedByHead(req, res, bodyLimit)) return 100;
            res.set_header("Content-Length", std::to_string(res.body.size()));
            return res.status;
        });
    // The tool posts its record with libcurl's default form content type; reading the body
    // through a content reader keeps the HTTP library from applying its 8 KiB limit for form
    // bodies, and lets the body be counted as it arrives.
    m_server->Post(
        ".*", [this, requestPath, bodyLimit](const httplib::Request& req, httplib::Response& res,
                                             const httplib::ContentReader& content) {
            const auto start = Clock::now();
            std::string body;
            ServiceError error;
            if (webservice::CollapseSlashes(req.path) != requestPath) {
                SendErrorAndClose(
                    res, {404, "Unknown address",
                          "Database requests go to " + requestPath + ", not " + req.path + "."});
            } else if (!webservice::ReadBody(content, bodyLimit, body, error)) {
                SendErrorAndClose(res, error);
            } else {
                CommandAnswer answer = webservice::RunDbCommand(*m_storage, body, m_options.limits);
                res.status = answer.status;
                res.set_content(std::move(answer.body),
                                answer.IsError() ? "text/html; charset=utf-8" : "application/json");
                LogRequest(m_options.quiet, answer.kind, res.status, start);
                return;
            }
            LogRequest(m_options.quiet, "-", res.status, start);
        });
    m_server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
        const auto start = Clock::now();
        std::string file, content;
        ServiceError error;
        if (webservice::ResolveDataFile(m_options.dataFolder, req.path, file, error) &&
            webservice::ReadDataFile(file, m_options.fileLimit, content, error)) {
            res.set_content(std::move(content), "application/octet-stream");
            res.status = 200;
        } else {
            SendError(res, error);
        }
        LogRequest(m_options.quiet, "FILE", res.status, start);
    });
    // Errors the HTTP library finds itself (a malformed request, one that stopped arriving):
    // the page says why, and the connection ends, as what follows cannot be trusted.
    m_server->set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) return Handled::Unhandled;
            const Connection* connection = Connection::Serving();
            const ServiceError fault = webservice::TransferError(
                connection ? connection->ReadFault() : Connection::Fault::None);
            SendErrorAndClose(res, fault.status ? fault : ErrorForStatus(res.status));
            LogRequest(m_options.quiet, "-", res.status, Clock::now());
            return Handled::Handled;
        }));
    m_server->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            SendError(res, {500, "Service error", "The service failed to answer the request."});
        });
}
