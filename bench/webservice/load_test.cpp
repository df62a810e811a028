// Loopback load test: 64 clients, mixed QUERY/COUNT/INSERT, against the service on SQLite and,
// as its peer, the same mix run directly on SQLite by 64 threads; then against one and against
// two service instances sharing one database on a MariaDB server of the program's own (the
// clients split over the two). The clients work in rounds: at the
// start of each, all of them open a new connection at the same instant (the listener must
// queue them, not reset them), then send their requests of the round on it. Checks that no
// connection was reset or dropped by a full listen queue (the system's count of listen queue
// overflows stays put; a dropped handshake costs its client a second), nothing failed and no
// insert was lost; prints requests per second and the latency summary.
#include <atomic>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "admin.h"
#include "bench_report.h"
#include "bench_util.h"
#include "database.h"
#include "db/table_requests.h"
#include "http_client.h"
#include "mariadb_server.h"
#include "temp_dir.h"
#include "web_service.h"

namespace {

constexpr int kClients = 64;
constexpr int kRounds = 10;
constexpr int kRequestsPerRound = 20;
constexpr int kRequests = kRounds * kRequestsPerRound;
constexpr int kSeedRows = 1000;

using Clock = std::chrono::steady_clock;

// Request i of client c: a page, a count, or an insert of a row of its own.
struct Request {
    const char* kind;
    std::string sql;
};
Request MakeRequest(int client, int i) {
    switch (i % 3) {
        case 0:
            return {"QUERY", "select * from Velkor_ESP32 where user_id=7   LIMIT " +
                                 std::to_string((client * 37 + i) % 900) + ", 20 "};
        case 1:
            return {"COUNT", "SELECT COUNT(*) as total FROM Velkor_ESP32 where user_id=7"};
        default:
            return {"INSERT",
                    "INSERT INTO Velkor_ESP32 (CLSID, user_id, device_name, "
                    "serial_number) VALUES ('load-" +
                        std::to_string(client) + "-" + std::to_string(i) + "', 7, 'load', 'L" +
                        std::to_string(i) + "')"};
    }
}
// Inserts are requests i = 2, 5, ..., 197.
constexpr int InsertsPerClient() {
    return kRequests / 3;
}

// How one request went.
enum class Result { Ok, Reset, Failed };

struct Outcome {
    double seconds = 0;
    std::atomic<int> errors{0};  // resets included
    std::atomic<int> resets{0};
};

// A client of one round (one connection); it tells how each request went.
using Client = std::function<Result(const Request&)>;

// Runs every client on its own thread, round after round; each round starts with a new client
// from `makeClient`, all threads released at once. The latency of every request goes to
// `series`.
void RunClients(Outcome& outcome, bench::Series& series,
                const std::function<Client(int client)>& makeClient) {
    std::vector<std::vector<Clock::duration>> latencies(kClients);
    std::vector<std::thread> threads;
    std::barrier roundStart(kClients);
    const auto start = Clock::now();
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            for (int round = 0; round < kRounds; ++round) {
                Client send = makeClient(c);
                roundStart.arrive_and_wait();
                for (int i = round * kRequestsPerRound; i < (round + 1) * kRequestsPerRound; ++i) {
                    const Request request = MakeRequest(c, i);
                    const auto t0 = Clock::now();
                    const Result result = send(request);
                    latencies[c].push_back(Clock::now() - t0);
                    if (result != Result::Ok) ++outcome.errors;
                    if (result == Result::Reset) ++outcome.resets;
                }
            }
        });
    for (auto& t : threads) t.join();
    outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& client : latencies)
        for (Clock::duration latency : client) series.Add(latency);
}

void Print(const char* who, const Outcome& o) {
    std::printf("%-22s %6d requests in %6.2f s: %8.0f req/s, errors %d (resets %d)\n", who,
                kClients * kRequests, o.seconds, kClients * kRequests / o.seconds, o.errors.load(),
                o.resets.load());
}

bool SeedInto(const std::string& path) {
    std::string error;
    sqlite3* db = webservice::OpenAdminDatabase(path, error);
    const bool ok = db && webservice::SeedDeviceRows(db, 7, kSeedRows, 1, error);
    if (!ok) std::fprintf(stderr, "seed failed: %s\n", error.c_str());
    sqlite3_close(db);
    return ok;
}

long long RowsIn(const std::string& path) {
    std::string error;
    sqlite3* db = webservice::OpenAdminDatabase(path, error);
    const long long rows = db ? webservice::CountRows(db, kDeviceTable) : -1;
    sqlite3_close(db);
    return rows;
}

// The same mix run directly: one connection per thread and round, writers taking turns on one
// lock as the service's do.
Client DirectClient(const std::string& path) {
    static std::mutex writeLock;
    auto db = std::shared_ptr<sqlite3>(nullptr, sqlite3_close);
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_busy_timeout(raw, 10000);
    sqlite3_exec(raw, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);  // as served
    db.reset(raw, sqlite3_close);
    return [db](const Request& r) {
        std::unique_lock<std::mutex> lock(writeLock, std::defer_lock);
        if (std::string(r.kind) == "INSERT") lock.lock();
        return DirectRun(db.get(), r.sql) >= 0 ? Result::Ok : Result::Failed;
    };
}

// The system's count of connections its listen queues had no room for (TcpExt
// ListenOverflows in /proc/net/netstat); -1 when it cannot be read.
long ListenOverflows() {
    std::ifstream in("/proc/net/netstat");
    std::string names, values;
    while (std::getline(in, names) && std::getline(in, values)) {
        if (names.rfind("TcpExt:", 0) != 0) continue;
        std::istringstream n(names), v(values);
        std::string name, value;
        while (n >> name && v >> value)
            if (name == "ListenOverflows") return std::stol(value);
    }
    return -1;
}

}  // namespace

// The HTTP clients of one run, client c sending to urls[c % urls.size()]; failed requests
// counted by reason.
class HttpRun {
public:
    explicit HttpRun(std::vector<std::string> urls) : m_urls(std::move(urls)) {}
    Client operator()(int c) {
        auto client = std::make_shared<testutil::HttpClient>();
        const std::string url = m_urls[c % m_urls.size()];
        return [this, client, url](const Request& r) {
            const testutil::HttpAnswer answer = client->Post(url, db::RequestBody(r.kind, r.sql));
            if (answer.status == 200 && (std::string(r.kind) != "INSERT" ||
                                         answer.body == "{\"AUTOCODE\":{\"rows_changed\":\"1\"}}"))
                return Result::Ok;
            const std::string reason =
                answer.status ? "status " + std::to_string(answer.status) : answer.error;
            std::lock_guard<std::mutex> lock(m_lock);
            ++reasons[reason];
            return reason.find("reset") != std::string::npos ? Result::Reset : Result::Failed;
        };
    }
    std::map<std::string, int> reasons;

private:
    std::vector<std::string> m_urls;
    std::mutex m_lock;
};

// `instances` services on `database`, started; null on failure.
std::vector<std::unique_ptr<WebService>> StartServices(const DatabaseAddress& database,
                                                       const std::string& folder, int instances) {
    std::vector<std::unique_ptr<WebService>> services;
    for (int i = 0; i < instances; ++i) {
        ServiceOptions options;
        options.database = database;
        options.dataFolder = folder;
        options.quiet = true;
        services.push_back(std::make_unique<WebService>(options));
        std::string error;
        if (!services.back()->Start(error)) {
            std::fprintf(stderr, "service: %s\n", error.c_str());
            return {};
        }
    }
    return services;
}

std::vector<std::string> Urls(const std::vector<std::unique_ptr<WebService>>& services) {
    std::vector<std::string> urls;
    for (const auto& s : services) urls.push_back(s->BaseUrl() + "//api//example//jsondata");
    return urls;
}

// A fresh database on the program's MariaDB server seeded as the SQLite ones; false on failure.
bool MariaDbDatabase(DatabaseAddress& admin, DatabaseAddress& service) {
    testutil::MariaDbServer& server = testutil::MariaDbServer::Shared();
    std::string error;
    std::unique_ptr<AdminStore> store;
    if (server.NewDatabase(admin, service)) store = webservice::OpenAdminStore(admin, error);
    if (store && store->SeedDeviceRows(7, kSeedRows, 1, error)) return true;
    std::fprintf(stderr, "MariaDB: %s%s\n", server.Error().c_str(), error.c_str());
    return false;
}

long long RowsIn(const DatabaseAddress& admin) {
    std::string error;
    std::unique_ptr<AdminStore> store = webservice::OpenAdminStore(admin, error);
    return store ? store->CountRows(kDeviceTable) : -1;
}

// One run of the mix against `instances` services on `database`; false when it could not run.
bool RunServed(const char* who, const DatabaseAddress& database, const std::string& folder,
               int instances, Outcome& outcome, std::map<std::string, int>& reasons) {
    auto services = StartServices(database, folder, instances);
    if (services.empty()) return false;
    HttpRun run(Urls(services));
    RunClients(
        outcome,
        bench::Series::Start(std::string("one request of the mix, 64 clients at once: ") + who),
        [&](int c) { return run(c); });
    for (auto& s : services) s->Stop();
    for (const auto& [reason, count] : run.reasons)
        reasons[std::string(who) + ": " + reason] += count;
    return true;
}

int main() {
    testutil::TempDir dir;
    const std::string served = dir.path() + "/served.db", direct = dir.path() + "/direct.db";
    if (!SeedInto(served) || !SeedInto(direct)) return 1;
    DatabaseAddress one, oneService, two, twoService;
    DatabaseAddress sqlite;
    sqlite.file = served;

    Outcome http, peer, mariaOne, mariaTwo;
    std::map<std::string, int> reasons;  // of the failed requests
    const long overflowsBefore = ListenOverflows();
    if (!RunServed("ours", sqlite, dir.path(), 1, http, reasons)) return 1;
    const long overflows = ListenOverflows() - overflowsBefore;
    RunClients(peer,
               bench::Series::Start("one request of the mix, 64 clients at once: direct SQLite"),
               [&](int) { return DirectClient(direct); });
    const long overflowsBeforeMaria = ListenOverflows();
    // Each database in turn: setting one up gives the service account the rights on it alone.
    if (!MariaDbDatabase(one, oneService) ||
        !RunServed("one instance on MariaDB", oneService, dir.path(), 1, mariaOne, reasons) ||
        !MariaDbDatabase(two, twoService) ||
        !RunServed("two instances on MariaDB", twoService, dir.path(), 2, mariaTwo, reasons))
        return 1;
    const long overflowsMaria = ListenOverflows() - overflowsBeforeMaria;

    const long long expected = kSeedRows + kClients * InsertsPerClient();
    const long long rowsServed = RowsIn(served), rowsDirect = RowsIn(direct), rowsOne = RowsIn(one),
                    rowsTwo = RowsIn(two);
    std::printf(
        "%d clients x %d rounds x %d requests, a new connection each round opened by all at "
        "once, mixed QUERY/COUNT/INSERT on loopback\n",
        kClients, kRounds, kRequestsPerRound);
    Print("service on SQLite", http);
    Print("direct SQLite", peer);
    Print("1 instance, MariaDB", mariaOne);
    Print("2 instances, MariaDB", mariaTwo);
    for (const auto& [reason, count] : reasons) std::printf("  %5d x %s\n", count, reason.c_str());
    std::printf(
        "listen queue overflows on this machine meanwhile: %ld (%d connections opened "
        "per run)\n",
        overflows + overflowsMaria, kClients * kRounds);
    std::printf(
        "throughput ratio service/direct on SQLite %.2f; two/one instances on MariaDB "
        "%.2f\n",
        peer.seconds / http.seconds, mariaOne.seconds / mariaTwo.seconds);
    std::printf(
        "rows afterwards: service %lld, direct %lld, MariaDB one instance %lld, two "
        "instances %lld, expected %lld each\n",
        rowsServed, rowsDirect, rowsOne, rowsTwo, expected);
    bench::PrintSummary();
    const bool ok = http.errors == 0 && peer.errors == 0 && mariaOne.errors == 0 &&
                    mariaTwo.errors == 0 && overflows + overflowsMaria == 0 &&
                    rowsServed == expected && rowsOne == expected && rowsTwo == expected;
    std::printf("%s\n", ok ? "load test passed" : "LOAD TEST FAILED");
    return ok ? 0 : 1;
}
