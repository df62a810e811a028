// Hostile transfers and hostile clients against the running service (the staged executable,
// watched from outside): each hostile body is refused with its status while the service stays
// up, its database unchanged and its resident memory bounded; a normal client is answered
// while a hundred slow ones trickle; clients connecting while the service is busy wait in its
// listen queue instead of being dropped.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "admin.h"
#include "database.h"
#include "db/table_requests.h"
#include "http_client.h"
#include "service_fixture.h"
#include "service_process.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
using Parts = std::function<bool(std::string&)>;

// 256 KiB, 262144 bytes; the hostile bodies are sized relative to it.
constexpr size_t kBodyLimit = 256u << 10;  // the service's default
// Run after each hostile transfer, it shows that the 30 seeded rows are still all there.
const std::string kCount = "SELECT COUNT(*) as total FROM Velkor_ESP32";

// A database of 30 rows of user 7, the way the other service tests seed theirs.
std::string SeededDatabase(const testutil::TempDir& dir) {
    const std::string path = dir / "served.db";
    std::string error;
    sqlite3* db = webservice::OpenAdminDatabase(path, error);
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value;
    // the test goes on with whatever was seeded.
    EXPECT_TRUE(db && webservice::SeedDeviceRows(db, 7, 30, 1, error)) << error;
    sqlite3_close(db);
    return path;
}

// Each header in `headers` must end in "\r\n"; the final "\r\n" is the blank line that ends the
// head.
std::string PostHead(const std::string& headers) {
    return "POST //api//example//jsondata HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

Parts Whole(std::string body) {
    // The flag is shared because std::function may copy the lambda, and every copy must hand the
    // body out only once; after that it returns false.
    auto sent = std::make_shared<bool>(false);
    return [body = std::move(body), sent](std::string& part) {
        if (*sent) return false;
        part = body;
        return *sent = true;
    };
}

// `prefix`, then `total` bytes of 'x' in blocks, each framed as a chunk when `chunked`, then
// the last chunk when `chunked` and `finished`.
Parts Stream(size_t total, bool chunked, bool finished = true, std::string prefix = "") {
    struct State {
        size_t left;
        std::string prefix;
        bool ended = false;
    };
    // Shared for the same reason as in Whole: copies of the generator must consume the same byte
    // count and prefix.
    auto state = std::make_shared<State>(State{total, std::move(prefix)});
    return [=](std::string& part) {
        // Exchange calls only with an empty `part`, so the swap moves the prefix out and leaves it
        // empty for every later call.
        part.swap(state->prefix);  // only the first part has it
        if (state->left > 0) {
            // Blocks are at most 64 KiB, so 3 MiB goes out as 48 of them.
            const size_t n = std::min<size_t>(state->left, 64u << 10);
            char size[32];
            // The chunk size is in hex: 65536 is written "10000\r\n".
            std::snprintf(size, sizeof size, "%zx\r\n", n);
            if (chunked) part += size;
            part.append(n, 'x');
            if (chunked) part += "\r\n";
            state->left -= n;
            return true;
        }
        if (chunked && finished && !state->ended) {
            part += "0\r\n\r\n";
            state->ended = true;
        }
        // false once nothing is left, which makes Exchange stop sending and only read.
        return !part.empty();
    };
}

std::string Gzip(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);  // 31: gzip wrapper
    // deflateBound gives room for the whole output, so a single Z_FINISH call finishes the stream.
    std::string out(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cut down to the bytes deflate actually produced.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

struct Transfer {
    std::string what;
    std::string head;
    // A factory, so every run gets a generator with fresh state.
    std::function<Parts()> body;
    // The status the service is expected to answer with.
    int status;
    const char* says;  // part of the page's text
};

std::vector<Transfer> HostileTransfers() {
    // Three-byte "<a>" levels are added until they are within 64 bytes of the limit, so the body
    // stays under 256 KiB but is nested tens of thousands of levels deep.
    const std::string nested = "<objAutCodeUser><DbExcute>" + [] {
        std::string levels;
        while (levels.size() + 64 < kBodyLimit) levels += "<a>";
        return levels;
    }();
    std::string nulSplit =
        db::RequestBody("QUERY", "SELECT * FROM Velkor_ESP32 WHERE 1 @; DELETE FROM Velkor_ESP32");
    // The NUL takes the place of '@', so the text after it is a second statement that only a
    // reader ignoring the NUL would see.
    nulSplit[nulSplit.find('@')] = '\0';
    const std::string badUtf8 =
        db::RequestBody("INSERT",
                        "INSERT INTO Velkor_ESP32 (CLSID, user_id, notes) VALUES "
                        "('bad-utf8', 7, '\xFF\xFE\xC3\x28')");
    // 3 MiB of 'x' compresses to a small gzip body, so the refusal must come from the decoded size
    // and not from the bytes sent.
    const std::string bigRecord = db::RequestBody(
        "QUERY", "select * from Velkor_ESP32 where notes='" + std::string(3u << 20, 'x') + "'");
    const std::string zipped = Gzip(bigRecord);
    // One byte over the limit, declared in Content-Length.
    const std::string over = bigRecord.substr(0, kBodyLimit + 1);
    auto length = [](const std::string& body) {
        return "Content-Length: " + std::to_string(body.size()) + "\r\n";
    };
    // The never-ending chunk declares 0x4000000, that is 64 MiB, in its prefix and gets no last
    // chunk. The long header line has no end of line, so only a size check on the head can stop
    // it.
    return {
        {"nested elements under the limit", PostHead(length(nested)), [=] { return Whole(nested); },
         400, "deeper than a database record"},
        {"3 MiB in chunks", PostHead("Transfer-Encoding: chunked\r\n"),
         [] { return Stream(3u << 20, true); }, 413, "larger than"},
        {"64 MiB in one chunk that never ends", PostHead("Transfer-Encoding: chunked\r\n"),
         [] { return Stream(64u << 20, false, false, "4000000\r\n"); }, 413, "larger than"},
        {"3 MiB record in " + std::to_string(zipped.size()) + " bytes of gzip",
         PostHead("Content-Encoding: gzip\r\n" + length(zipped)), [=] { return Whole(zipped); },
         413, "larger than"},
        {"Content-Length over the limit", PostHead(length(over)), [=] { return Whole(over); }, 413,
         "larger than"},
        {"64 MiB header line", "POST //api//example//jsondata HTTP/1.1\r\nX-Long: ",
         [] { return Stream(64u << 20, false, false); }, 431, "headers are larger"},
        {"NUL byte hiding a second statement", PostHead(length(nulSplit)),
         [=] { return Whole(nulSplit); }, 400, "NUL"},
        {"statement that is not UTF-8", PostHead(length(badUtf8)), [=] { return Whole(badUtf8); },
         400, "not UTF-8"},
    };
}

TEST(HostileTransfersTest, EachIsRefusedWhileTheServiceStaysUpUnchangedAndSmall) {
    testutil::TempDir dir;
    const std::string database = SeededDatabase(dir);
    ServiceProcess service(database, dir.path());
    const std::string before = Snapshot(database);
    // VmHWM is the peak so far; the bound at the end is measured from it.
    const long startKb = service.MemoryKb("VmHWM");
    std::printf("service at start: resident %ld kB, at most %ld kB\n", service.MemoryKb("VmRSS"),
                startKb);
    for (const Transfer& t : HostileTransfers()) {
        SCOPED_TRACE(t.what);
        // Uses Exchange's default deadline of 20 seconds.
        const std::string answer = rawhttp::Exchange(service.Port(), t.head, t.body());
        EXPECT_EQ(rawhttp::Status(answer), t.status) << answer.substr(0, 400);
        // Without a blank line, find gives npos, the min gives the answer's size, and the page is
        // empty.
        const std::string page = answer.substr(std::min(answer.size(), answer.find("\r\n\r\n")));
        EXPECT_NE(ContainerText(page).find(t.says), std::string::npos) << page;
        // ASSERT ends the loop, since later transfers mean nothing once the service has died.
        ASSERT_TRUE(service.Running()) << "the service died";
        // A well-formed request right after each hostile one must still be answered with the full
        // count.
        EXPECT_EQ(testutil::HttpClient()
                      .Post(service.RequestUrl(), db::RequestBody("COUNT", kCount))
                      .body,
                  "{\"AUTOCODE\":{\"total\":\"30\"}}");
        EXPECT_EQ(Snapshot(database), before);
        std::printf("after %-40s resident %6ld kB, at most %6ld kB\n", t.what.c_str(),
                    service.MemoryKb("VmRSS"), service.MemoryKb("VmHWM"));
    }
    // Reading any of the large transfers whole would have taken 64 MiB or more.
    EXPECT_LT(service.MemoryKb("VmHWM") - startKb, 32 * 1024);
}

// A client that sends its head one byte every 200 ms, never finishing it.
class SlowClient {
public:
    explicit SlowClient(int port) : m_fd(rawhttp::Connect(port)) {
        // Connect returns a blocking socket; non-blocking lets Trickle read without waiting.
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        // The first 50 bytes of a head that has no blank line, so the head is never complete.
        Send(PostHead("").substr(0, 50));
    }
    ~SlowClient() { ::close(m_fd); }
    // One more byte; false once the service has ended the connection.
    bool Trickle() {
        if (m_ended) return false;
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0) m_answer.append(buffer, n);
        // The connection counts as ended on a close (0), on any error other than EAGAIN, or when
        // the byte cannot be sent whole.
        m_ended = n == 0 || (n < 0 && errno != EAGAIN) || !Send("a");
        return !m_ended;
    }
    const std::string& Answer() const { return m_answer; }

private:
    bool Send(const std::string& bytes) {
        // true only when every byte was accepted at once.
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    int m_fd;
    bool m_ended = false;
    std::string m_answer;
};

TEST(SlowClientsTest, ANormalClientIsAnsweredWhileAHundredTrickle) {
    constexpr int kSlow = 100;
    testutil::TempDir dir;
    ServiceProcess service(SeededDatabase(dir), dir.path(), {"--request-ms", "3000"});
    std::vector<std::unique_ptr<SlowClient>> slow;
    for (int i = 0; i < kSlow; ++i) slow.push_back(std::make_unique<SlowClient>(service.Port()));
    // Atomic because the client thread reads it when its answer arrives.
    std::atomic<int> trickling{kSlow};
    int trickleAtAnswer = -1;
    double answerSeconds = 0;
    testutil::HttpAnswer normal;
    std::thread client([&] {
        // Gives the hundred slow clients time to connect and start trickling before the normal
        // request.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto start = Clock::now();
        normal =
            testutil::HttpClient().Post(service.RequestUrl(), db::RequestBody("COUNT", kCount));
        // Equal to kSlow only if none of the slow clients had been let go before this answer.
        trickleAtAnswer = trickling;
        answerSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    });
    // The slow ones go on until the service lets each go, for 10 s at most.
    const auto start = Clock::now();
    // Each round trickles every client once and then sleeps 200 ms, so a client sends about five
    // bytes a second.
    while (trickling > 0 && Clock::now() - start < std::chrono::seconds(10)) {
        int still = 0;
        for (auto& s : slow) still += s->Trickle() ? 1 : 0;
        trickling = still;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double cutSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int held = trickling;
    // A normal client still waiting at this point then reads 0, which makes the kSlow check fail.
    trickling = 0;  // no one trickles any more
    client.join();
    std::printf(
        "normal client answered in %.3f s with %d slow clients trickling; the slow ones "
        "were let go within %.1f s\n",
        answerSeconds, trickleAtAnswer, cutSeconds);
    EXPECT_EQ(normal.status, 200);
    EXPECT_EQ(normal.body, "{\"AUTOCODE\":{\"total\":\"30\"}}");
    EXPECT_EQ(trickleAtAnswer, kSlow) << "the normal client waited for the slow ones";
    EXPECT_EQ(held, 0) << "slow clients still held after 10 s";
    // Each slow client must have been answered 408 before its connection ended.
    for (const auto& s : slow) EXPECT_EQ(rawhttp::Status(s->Answer()), 408) << s->Answer();
}

TEST(ListenQueueTest, ClientsConnectingWhileTheServiceIsBusyWaitInItsQueue) {
    constexpr int kClients = 64;
    testutil::TempDir dir;
    ServiceProcess service(SeededDatabase(dir), dir.path());
    service.Pause();  // accepts nothing: connections stay in the listen queue
    std::vector<int> fds;
    for (int i = 0; i < kClients; ++i) {
        // A non-blocking connect returns at once with the handshake in progress, so all 64 are
        // queued without waiting for each other.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(service.Port()));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        fds.push_back(fd);
    }
    // A queue too short drops the handshakes it has no room for; the client would only try
    // again after a second.
    int connected = 0;
    for (int fd : fds) {
        // The socket becomes writable once its handshake ends, and SO_ERROR 0 means it succeeded.
        // Each socket gets up to 500 ms.
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        if (::poll(&p, 1, 500) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 &&
            error == 0)
            ++connected;
    }
    service.Resume();
    EXPECT_EQ(connected, kClients);
    const std::string request =
        "GET /none HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    int answered = 0;
    for (int fd : fds) {
        // Blocking again, so send and recv wait for the resumed service.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        std::string answer(64, '\0');
        // MSG_WAITALL waits for 64 bytes or the close that "Connection: close" brings; more than
        // 12 bytes are enough to hold "HTTP/1.1 404".
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) > 0 &&
            ::recv(fd, answer.data(), answer.size(), MSG_WAITALL) > 12)
            answered += rawhttp::Status(answer) == 404 ? 1 : 0;
        ::close(fd);
    }
    EXPECT_EQ(answered, kClients);
}

}  // namespace
