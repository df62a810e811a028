// COUNT and first-page QUERY through the service against the same statements run directly
// on the same database file (1,000,000 rows, 100,000 owned by one user, index on user_id),
// plus the bare HTTP round trip. Goal: service <= 1.5 x direct + one round trip.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "admin.h"
#include "bench_report.h"
#include "bench_util.h"
#include "database.h"
#include "db/table_requests.h"
#include "http_client.h"
#include "temp_dir.h"
#include "web_service.h"

namespace {

const char* const kCount = "SELECT COUNT(*) as total FROM Velkor_ESP32 where user_id=7";
const char* const kFirstPage = "select * from Velkor_ESP32 where user_id=7   LIMIT 0, 20 ";

struct World {
    testutil::TempDir dir;
    std::unique_ptr<WebService> service;
    sqlite3* direct = nullptr;
    std::string requestUrl, pingUrl;
};
World* g_world = nullptr;

// 100,000 rows of user 7 spread among 900,000 of nine other users; a file left by an earlier
// run is used again when it holds exactly that.
bool Seed(const std::string& dbPath) {
    std::string error;
    sqlite3* db = webservice::OpenAdminDatabase(dbPath, error);
    bool ok = db != nullptr;
    if (ok && webservice::CountRows(db, kDeviceTable) == 1000000) {
        sqlite3_close(db);
        return true;
    }
    std::fprintf(stderr, "seeding 1,000,000 rows into %s ...\n", dbPath.c_str());
    ok = ok && sqlite3_exec(db, "DELETE FROM Velkor_ESP32", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int block = 0; ok && block < 10; ++block)
        for (int user = 0; ok && user < 10; ++user)
            ok = webservice::SeedDeviceRows(db, user == 0 ? 7 : 100 + user, 10000, block * 10000,
                                            error);
    if (!ok) std::fprintf(stderr, "seed failed: %s\n", error.c_str());
    sqlite3_close(db);
    return ok;
}

// Each iteration runs the statement directly, through the service, and the bare round trip,
// one right after the other, so a change in the machine's load hits all three alike.
void Paired(benchmark::State& state, const std::string& what, const char* kind, const char* sql) {
    testutil::HttpClient peer;
    const std::string body = db::RequestBody(kind, sql);
    bench::Series& service = bench::Series::Start(what + ": ours");
    bench::Series& direct = bench::Series::Start(what + ": direct SQLite");
    bench::Series& roundTrip = bench::Series::Start(what + ": bare HTTP round trip");
    for (auto _ : state) {
        direct.Time([&] { benchmark::DoNotOptimize(DirectRun(g_world->direct, sql)); });
        if (service.Time([&] { return peer.Post(g_world->requestUrl, body).status; }) != 200)
            state.SkipWithError("not 200");
        if (roundTrip.Time([&] { return peer.Get(g_world->pingUrl).status; }) != 200)
            state.SkipWithError("ping not 200");
    }
    const double directUs = direct.Mean() * 1e6, serviceUs = service.Mean() * 1e6,
                 roundTripUs = roundTrip.Mean() * 1e6;
    state.counters["direct_us"] = directUs;
    state.counters["service_us"] = serviceUs;
    state.counters["roundtrip_us"] = roundTripUs;
    state.counters["service/direct"] = serviceUs / directUs;
    // Goal: service <= 1.5 x direct + one round trip; below 1 means met.
    state.counters["goal_ratio"] = serviceUs / (1.5 * directUs + roundTripUs);
}

}  // namespace

int main(int argc, char** argv) {
    World world;
    g_world = &world;
    const char* keep = std::getenv("VELKOR_BENCH_DB");  // keeps the seeded file between runs
    const std::string dbPath = keep ? keep : world.dir.path() + "/bench.db";
    if (!Seed(dbPath)) return 1;
    std::ofstream(world.dir.path() + "/ping") << "1";
    ServiceOptions options;
    options.database.file = dbPath;
    options.dataFolder = world.dir.path();
    options.quiet = true;
    world.service = std::make_unique<WebService>(options);
    std::string error;
    if (!world.service->Start(error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    world.requestUrl = world.service->BaseUrl() + "//api//example//jsondata";
    world.pingUrl = world.service->BaseUrl() + "//ping";
    sqlite3_open_v2(dbPath.c_str(), &world.direct, SQLITE_OPEN_READONLY, nullptr);

    benchmark::RegisterBenchmark("Count", Paired, "Count", "COUNT", kCount)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("FirstPage", Paired, "FirstPage", "QUERY", kFirstPage)
        ->Unit(benchmark::kMicrosecond);
    const int status = bench::RunBenchmarks(argc, argv);
    sqlite3_close(world.direct);
    world.service->Stop();
    return status;
}
