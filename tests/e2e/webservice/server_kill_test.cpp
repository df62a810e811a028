// The database server killed under load (kill -9 of mariadbd): every request answers 503 with
// the error page while it is down, the same service serves again once it is back, and no
// insert answered as done is lost.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "mariadb_server.h"
#include "service_fixture.h"

namespace {

TEST(DatabaseServerKillTest, DownIs503ThenServedAgainWithNoAcknowledgedInsertLost) {
    ServiceFixture service(false, 30, 2000, Engine::MariaDb);
    testutil::MariaDbServer& server = testutil::MariaDbServer::Shared();
    ASSERT_EQ(server.Error(), "");

    enum Phase { Before, Down, After };
    std::atomic<int> phase{Before};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::set<std::string> acknowledged;
    std::vector<std::string> unexpected;  // answers other than done or the 503 page
    int downPages = 0, servedAfter = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c) {
        clients.emplace_back([&, c] {
            for (int n = 0; !stop; ++n) {
                const std::string id = "kill-" + std::to_string(c) + "-" + std::to_string(n);
                const int seen = phase;
                const HttpAnswer answer = service.Command(
                    "INSERT", "INSERT INTO Velkor_ESP32 (CLSID, user_id) VALUES ('" + id + "', 9)");
                std::lock_guard<std::mutex> guard(lock);
                if (answer.status == 200 &&
                    answer.body == "{\"AUTOCODE\":{\"rows_changed\":\"1\"}}") {
                    acknowledged.insert(id);
                    if (seen == After) ++servedAfter;
                } else if (answer.status == 503 &&
                           ContainerText(answer.body).rfind("Database unavailable|", 0) == 0) {
                    if (seen == Down) ++downPages;
                } else {
                    unexpected.push_back(std::to_string(answer.status) + " " + answer.body);
                }
            }
        });
    }
    const auto count = [&] {
        std::lock_guard<std::mutex> guard(lock);
        return acknowledged.size();
    };
    ASSERT_TRUE(testutil::WaitFor([&] { return count() >= 50; }, 30));
    server.Kill();
    phase = Down;
    EXPECT_TRUE(testutil::WaitFor(
        [&] {
            std::lock_guard<std::mutex> guard(lock);
            return downPages >= 20;
        },
        30));
    // A read while down gets the same page.
    const HttpAnswer down = service.Command("COUNT", "SELECT COUNT(*) as total FROM Velkor_ESP32");
    EXPECT_EQ(down.status, 503);
    EXPECT_NE(ContainerText(down.body).find("cannot be reached"), std::string::npos) << down.body;

    ASSERT_TRUE(server.Start()) << server.Error();
    phase = After;
    EXPECT_TRUE(testutil::WaitFor(
        [&] {
            std::lock_guard<std::mutex> guard(lock);
            return servedAfter >= 50;
        },
        30))
        << "the service did not serve again once the database was back";
    stop = true;
    for (std::thread& t : clients) t.join();

    EXPECT_EQ(unexpected, std::vector<std::string>{});
    const std::vector<std::string> stored =
        server.Rows(service.admin, "SELECT CLSID FROM Velkor_ESP32 WHERE user_id = 9");
    const std::set<std::string> storedSet(stored.begin(), stored.end());
    for (const std::string& id : acknowledged)
        EXPECT_EQ(storedSet.count(id), 1u) << id << " was answered as inserted but is lost";
    std::printf("acknowledged %zu inserts, %d 503 pages while down, %d served after\n",
                acknowledged.size(), downPages, servedAfter);
}

}  // namespace
