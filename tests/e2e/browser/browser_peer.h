// The reference web service as the browser and the login meet it: a seeded database with a
// few accounts and their device rows, served in this process on a loopback port that stays
// the same when the service is stopped and started again, and the program folder's
// AppConfig.ini pointing at it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class WebService;

namespace browserpeer {

struct Account {
    std::string name, password;
    std::uint64_t userId;
    std::string clsid;
    int rows;  // device rows of Velkor_ESP32 it owns
    std::string serverFolder, serverCfgFile;
};

// ann 1001 (12 rows), ben 1002 (10), cid 1003 (none), dan 1004 (30, the other workshop's),
// eve 1005 (3, for inserts), hal 1006 (none, for hostile values).
const std::vector<Account>& Accounts();
const Account& AccountNamed(const std::string& name);

// Built once under `cacheDir` and reused; returns its path.
std::string SeededDatabase(const std::string& cacheDir);

class BrowserService {
public:
    // Serves a copy of the seeded database made in `folder`.
    explicit BrowserService(const std::string& folder);
    ~BrowserService();
    BrowserService(const BrowserService&) = delete;
    BrowserService& operator=(const BrowserService&) = delete;

    // Stops answering; Start serves again on the same port.
    void Stop();
    void Start();
    std::string BaseUrl() const { return m_baseUrl; }
    const std::string& DatabasePath() const { return m_database; }
    // Rows of the served database read directly, each row's values joined by '|' (NULL as
    // "NULL").
    std::vector<std::string> Rows(const std::string& sql) const;
    // Runs a statement on the served database directly (what no request could store).
    void Exec(const std::string& sql) const;

private:
    std::string m_folder, m_database, m_baseUrl;
    int m_port = 0;
    std::unique_ptr<WebService> m_service;
};

// AppConfig.ini of the program folder `folder` (made the program's own) pointing at
// `baseUrl` with an answer wait of `wait` x 100 ms, keeping `clsid` as the account's (none
// when empty).
void WriteProgramConfig(const std::string& folder, const std::string& baseUrl,
                        const std::string& clsid, const std::string& wait = "50");

}  // namespace browserpeer
