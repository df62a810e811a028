// The client against the reference web service itself, on loopback over HTTP and HTTPS:
// a database command and its error page, a file of the data folder, the download service
// fetching the files a manifest would name, and clients on several threads served at once.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client_fixture.h"
#include "db/table_requests.h"
#include "loopback_server.h"
#include "net/curl_util.h"
#include "support/crc_util.h"
#include "web_service.h"

namespace {

// Runs every test twice through GetParam: false serves plain HTTP, true makes a test certificate
// in the temporary root and serves HTTPS with it.
class WebServiceTest : public ClientTest, public testing::WithParamInterface<bool> {
protected:
    // The data folder and its Velkor_ESP32_XX subfolder exist before the service starts on that
    // folder, so the download test only drops files in. With HTTPS on, WriteConfig gets an
    // HttpCAFile entry naming the certificate file the service is given.
    void SetUp() override {
        ClientTest::SetUp();
        std::filesystem::create_directories(m_root / "data/Velkor_ESP32_XX");
        ServiceOptions options;
        options.database.file = m_root / "db.sqlite";
        options.dataFolder = m_root / "data";
        options.quiet = true;
        if (GetParam()) {
            m_cert = std::make_unique<testutil::TestCertificate>(m_root.path());
            options.certFile = m_cert->certFile;
            options.keyFile = m_cert->keyFile;
            WriteConfig("HttpCAFile=" + m_cert->certFile + "\n");
        }
        m_service = std::make_unique<WebService>(options);
        std::string error;
        ASSERT_TRUE(m_service->Start(error)) << error;
    }
    // The service is stopped before the base fixture is torn down, the reverse of SetUp's order.
    void TearDown() override {
        m_service->Stop();
        ClientTest::TearDown();
    }

    // Members are destroyed in reverse order, so the service and certificate go before the
    // temporary root that holds the database, data folder and certificate files.
    testutil::TempDir m_root;
    std::unique_ptr<testutil::TestCertificate> m_cert;
    std::unique_ptr<WebService> m_service;
};

TEST_P(WebServiceTest, CommandAnswersAndErrorPages) {
    CCurl_Util client;
    // The URL carries doubled slashes, and the first request below must still succeed through it.
    const std::string url = m_service->BaseUrl() + "//api//example//jsondata";
    std::string answer;
    ASSERT_TRUE(client.HttpPutGet(
        50, true, url, db::RequestBody("QUERY", "SELECT * FROM Velkor_ESP32 LIMIT 1"), &answer))
        << answer;
    EXPECT_NE(answer.find("\"AUTOCODE\""), std::string::npos) << answer;

    // The service's error page: a heading and a paragraph inside "container".
    EXPECT_FALSE(
        client.HttpPutGet(50, true, url, db::RequestBody("QUERY", "SELEC nothing"), &answer));
    // The error answer is checked as two CRLF-ended lines: a non-empty heading before the first
    // break, then a non-empty paragraph ending at the answer's last two bytes. With no '<' left,
    // no markup got through.
    const auto firstBreak = answer.find("\r\n");
    ASSERT_NE(firstBreak, std::string::npos) << answer;
    const auto secondBreak = answer.find("\r\n", firstBreak + 2);
    EXPECT_GT(firstBreak, 0u);
    EXPECT_GT(secondBreak, firstBreak + 2) << answer;
    EXPECT_EQ(secondBreak, answer.size() - 2) << answer;
    EXPECT_EQ(answer.find('<'), std::string::npos) << answer;

    // Quotes in the page's text reach the technician as quotes.
    EXPECT_FALSE(client.HttpPutGet(50, true, url,
                                   db::RequestBody("INSERT", "DELETE FROM Velkor_ESP32"), &answer));
    // Compared byte for byte, CRLFs included, so the whole refusal for an INSERT body holding a
    // DELETE is pinned down.
    EXPECT_EQ(answer,
              "Request refused\r\nOnly an INSERT or UPDATE statement may be sent to "
              "store records (this one starts with \"DELETE\").\r\n");
}

TEST_P(WebServiceTest, DownloadServiceFetchesFromTheDataFolder) {
    const std::string body(64 << 10, 'z');
    testutil::WriteFile(m_root / "data/Velkor_ESP32_XX/AppConfig.dfu", "manifest");
    testutil::WriteFile(m_root / "data/Velkor_ESP32_XX/fw.bin", body);
    CCurl_Util client;
    std::string error;
    ASSERT_TRUE(client.HttpFileDownLoad(50, true, m_service->BaseUrl(),
                                        "Velkor_ESP32_XX//AppConfig.dfu", Path("AppConfig.dfu"),
                                        &error))
        << error;
    EXPECT_EQ(testutil::ReadFile(Path("AppConfig.dfu")), "manifest");

    // The CRC-32 of the served bytes goes into the fw.bin item; the item for the missing file
    // carries 0.
    const auto crc = CCrcUtil::GetInstance()->Crc32(
        reinterpret_cast<const unsigned char*>(body.data()), static_cast<int>(body.size()));
    client.AddDownloadItem("/Velkor_ESP32_XX//fw.bin", DownloadItem{crc, "", "", "", Path("fw")});
    // gone.bin is never written to the data folder, so this item cannot be fetched, and no file g
    // may appear.
    client.AddDownloadItem("/Velkor_ESP32_XX//gone.bin", DownloadItem{0, "", "", "", Path("g")});
    ASSERT_TRUE(client.StartDownloadService());
    std::string text;
    // GetDownloadProgress returning false is taken as the service being done with both items;
    // WaitFor is given a limit of 20.
    ASSERT_TRUE(testutil::WaitFor([&] { return !client.GetDownloadProgress(&text); }, 20));
    EXPECT_EQ(testutil::ReadFile(Path("fw")), body);
    EXPECT_FALSE(std::filesystem::exists(Path("g")));
}

TEST_P(WebServiceTest, ClientsOnSeveralThreadsAreServedAtOnce) {
#if defined(__SANITIZE_THREAD__)
    // Each connection is served on a thread of its own, and inside the HTTP library's request
    // processing (cpp-httplib 0.11, built without TSan) TSan at times reports a race between
    // two of them.
    GTEST_SKIP() << "the HTTP library's request processing races under TSan";
#endif
    // Four clients of twenty requests each, so answered must reach 80.
    constexpr int kClients = 4, kRequests = 20;
    const std::string url = m_service->BaseUrl() + "//api//example//jsondata";
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            CCurl_Util client;
            for (int i = 0; i < kRequests; ++i) {
                std::string answer;
                // Every request names a different user_id, c * 100 + i: client 2's sixth request
                // names 205. The expected answer counts 0 rows each time.
                const std::string sql =
                    "SELECT COUNT(*) as total FROM Velkor_ESP32 where user_id=" +
                    std::to_string(c * 100 + i);
                // Only a successful call with exactly this answer counts, so a failed or mixed-up
                // answer leaves answered short of 80.
                if (client.HttpPutGet(50, true, url, db::RequestBody("COUNT", sql), &answer) &&
                    answer == "{\"AUTOCODE\":{\"total\":\"0\"}}")
                    ++answered;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(answered, kClients * kRequests);
}

// testing::Bool() yields false, then true; the lambda names the two instances Http and Https.
INSTANTIATE_TEST_SUITE_P(HttpAndHttps, WebServiceTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Https" : "Http"; });

}  // namespace
