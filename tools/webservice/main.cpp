// webservice: the reference web service and its administration commands.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "admin.h"
#include "mariadb_admin.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/uuid.h"
#include "publish.h"
#include "web_service.h"

namespace {

// The usage text is printed to stderr with exit status 2 when there is no command, a word is not a
// "--" flag, or the command is unknown.
const char* const kUsage =
    "usage (DB is --db FILE for SQLite, or --mariadb SERVER [--database NAME] [--user NAME]\n"
    "       [--password-file FILE] for MariaDB, SERVER being HOST[:PORT] or a socket path):\n"
    "  webservice serve DB --data DIR [--host H] [--port P] [--cert PEM --key PEM]\n"
    "                   [--path //api//example//jsondata] [--port-file FILE] [--threads N]\n"
    "                   [--statement-ms N] [--request-ms N] [--body-limit BYTES]\n"
    "                   [--answer-limit BYTES] [--quiet]\n"
    "  webservice init DB      (MariaDB: [--service-user velkor_service]\n"
    "                          [--service-host localhost] --service-password-file FILE)\n"
    "  webservice adduser DB --name NAME --password TEXT [--email E] [--mobile M]\n"
    "                     [--folder URL] [--cfg TEXT] [--clsid UUID]  (prints the new user_id)\n"
    "  webservice seed DB --user-id N [--rows N] [--mqtt N]\n"
    "  webservice publish --data DIR --folder ACCOUNT_FOLDER --description FILE\n"
    "                     (the description format: tools/seal/README.md)\n";

using Args = std::map<std::string, std::string>;

// "--name value" pairs; a flag without a value ("--quiet") maps to "1".
bool ParseArgs(int argc, char** argv, Args& args) {
    // Parsing starts at argv[2], since argv[1] is the command. A word that does not start with
    // "--" where a flag is expected rejects the whole command line, and a repeated flag keeps its
    // last value.
    for (int i = 2; i < argc; ++i) {
        std::string key = argv[i];
        if (key.rfind("--", 0) != 0) return false;
        key = key.substr(2);
        // A value is taken only when the next word does not start with "--", so "--quiet --port
        // 8080" gives quiet=1 and port=8080. A value that itself starts with "--" cannot be
        // passed.
        const bool hasValue = i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0;
        args[key] = hasValue ? argv[++i] : "1";
    }
    return true;
}

// The fallback applies only to an absent key. A flag given without a value reads as "1", so a bare
// "--port" yields port 1.
std::string Get(const Args& args, const std::string& key, const std::string& fallback = "") {
    const auto it = args.find(key);
    return it == args.end() ? fallback : it->second;
}

// The returned 1 becomes the process exit status for runtime failures, distinct from the 2 for
// usage errors.
int Fail(const std::string& message) {
    std::fprintf(stderr, "webservice: %s\n", message.c_str());
    return 1;
}

// The first line of a file, without its line end.
bool ReadFirstLine(const std::string& path, std::string& line, std::string& error) {
    std::string text;
    if (!platform::ReadWholeFile(path, text, 4096)) {
        error = "cannot read " + path;
        return false;
    }
    // A file with no line end gives its whole text, and an empty file gives an empty line.
    line = text.substr(0, text.find_first_of("\r\n"));
    return true;
}

// --db FILE or --mariadb SERVER with its account; `defaultUser` when no --user is given.
bool AddressFromArgs(const Args& args, const std::string& defaultUser, DatabaseAddress& address,
                     std::string& error) {
    address.file = Get(args, "db");
    address.server = Get(args, "mariadb");
    // Exactly one of --db and --mariadb must be given: neither and both are rejected alike.
    if (address.file.empty() == address.server.empty()) {
        error = "name the database with --db FILE (SQLite) or --mariadb SERVER (MariaDB)";
        return false;
    }
    // Without --database the address keeps its own default name.
    address.name = Get(args, "database", address.name);
    address.user = Get(args, "user", defaultUser);
    const std::string passwordFile = Get(args, "password-file");
    // Without --password-file the password is left as it was. With it, only the first line is
    // used, so a trailing newline never becomes part of the password.
    return passwordFile.empty() || ReadFirstLine(passwordFile, address.password, error);
}

int Serve(const Args& args) {
    ServiceOptions options;
    std::string error;
    // The service defaults to the velkor_service account, whereas the administration commands pass
    // an empty user, which makes the MariaDB link connect as $USER or root.
    if (!AddressFromArgs(args, "velkor_service", options.database, error)) return Fail(error);
    options.dataFolder = Get(args, "data");
    if (options.dataFolder.empty()) return Fail("serve needs --data");
    options.host = Get(args, "host", options.host);
    // atoi gives 0 for missing or non-numeric text, which asks Listen for a free port.
    options.port = std::atoi(Get(args, "port", "0").c_str());
    options.certFile = Get(args, "cert");
    options.keyFile = Get(args, "key");
    // Either both files are given or neither, since TLS needs the certificate and the key
    // together.
    if (options.certFile.empty() != options.keyFile.empty())
        return Fail("--cert and --key go together");
    options.requestPath = Get(args, "path", options.requestPath);
    TransferLimits& transfer = options.transfer;
    // Each numeric default is printed and parsed back, so an absent option keeps it. A value that
    // is not a number parses to 0.
    transfer.connections =
        std::atoi(Get(args, "threads", std::to_string(transfer.connections)).c_str());
    transfer.requestTime = std::chrono::milliseconds(
        std::atoi(Get(args, "request-ms", std::to_string(transfer.requestTime.count())).c_str()));
    options.limits.statementMs =
        std::atoi(Get(args, "statement-ms", std::to_string(options.limits.statementMs)).c_str());
    transfer.bodyBytes = std::strtoul(
        Get(args, "body-limit", std::to_string(transfer.bodyBytes)).c_str(), nullptr, 10);
    options.limits.answerBytes = std::strtoul(
        Get(args, "answer-limit", std::to_string(options.limits.answerBytes)).c_str(), nullptr, 10);
    // Only the presence of --quiet counts, whatever value follows it.
    options.quiet = args.count("quiet") != 0;

    // The request threads inherit this mask, so only sigwait below sees the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    WebService service(options);
    if (!service.Start(error)) return Fail(error);
    std::printf("webservice: listening on %s (requests at %s)\n", service.BaseUrl().c_str(),
                options.requestPath.c_str());
    std::fflush(stdout);
    // The port is written only after Start succeeded, so the file holds the port actually bound,
    // which matters with port 0.
    const std::string portFile = Get(args, "port-file");
    // Whole or not there, for a script that waits for it; no sync: it lives as long as the run.
    if (!portFile.empty() &&
        !platform::ReplaceWholeFile(portFile, std::to_string(service.Port()) + "\n",
                                    platform::FileSync::None, &error)) {
        // Stop runs before the failure is reported, so the service threads are joined before main
        // returns.
        service.Stop();
        return Fail(error);
    }
    int signal = 0;
    // The main thread sleeps here until SIGINT or SIGTERM arrives, then stops the service and
    // exits with 0.
    sigwait(&stopSignals, &signal);
    service.Stop();
    return 0;
}

// Runs `work` on an administration connection of the database the arguments name.
template <typename Work>
int WithDatabase(const Args& args, Work work) {
    DatabaseAddress address;
    std::string error;
    if (!AddressFromArgs(args, "", address, error)) return Fail(error);
    std::unique_ptr<AdminStore> admin = webservice::OpenAdminStore(address, error);
    if (!admin) return Fail(error);
    // The work returns success and fills `error` on failure, giving exit status 0 or 1.
    return work(*admin, error) ? 0 : Fail(error);
}

// The service account's password: the file's first line, or a new random one written to a
// new file only its owner may read.
bool ServicePassword(const std::string& path, std::string& password, std::string& error) {
    // An existing file is reused as it is, so running init again keeps that password, and
    // InitMariaDb resets the account to it.
    if (platform::PathExists(path)) return ReadFirstLine(path, password, error);
    password = platform::NewUuidText();
    // Made empty and closed to its owner first, then filled.
    if (!platform::ReplaceWholeFile(path, "", platform::FileSync::None, &error)) return false;
    std::error_code ec;
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    return !ec &&
           platform::ReplaceWholeFile(path, password + "\n", platform::FileSync::File, &error);
}

int InitCommand(const Args& args) {
    // For SQLite, init only opens the store named by --db and reports success.
    if (args.count("mariadb") == 0)
        return WithDatabase(args, [](AdminStore&, std::string&) { return true; });
    DatabaseAddress admin;
    std::string error;
    // The --user and --password-file options name the administrator here, while the service
    // account comes from the --service-* options.
    if (!AddressFromArgs(args, "", admin, error)) return Fail(error);
    ServiceAccount account;
    account.user = Get(args, "service-user", account.user);
    account.host = Get(args, "service-host", account.host);
    const std::string passwordFile = Get(args, "service-password-file");
    if (passwordFile.empty()) return Fail("init on MariaDB needs --service-password-file FILE");
    std::string report;
    // The password file is read or created before connecting, so it stays in place even when the
    // server setup fails.
    if (!ServicePassword(passwordFile, account.password, error) ||
        !webservice::InitMariaDb(admin, account, report, error))
        return Fail(error);
    std::printf("webservice: %s (password in %s)\n", report.c_str(), passwordFile.c_str());
    return 0;
}

int AddUserCommand(const Args& args) {
    // The values fill NewUser in its field order. The clsid is passed to AddUser separately, where
    // an empty one is replaced by a new UUID.
    NewUser user{Get(args, "name"),   Get(args, "password"), Get(args, "email"),
                 Get(args, "mobile"), Get(args, "folder"),   Get(args, "cfg")};
    if (user.name.empty()) return Fail("adduser needs --name");
    return WithDatabase(args, [&](AdminStore& admin, std::string& error) {
        uint64_t userId = 0;
        if (!admin.AddUser(user, userId, error, Get(args, "clsid"))) return false;
        std::printf("%llu\n", static_cast<unsigned long long>(userId));
        return true;
    });
}

int SeedCommand(const Args& args) {
    // strtoull gives 0 for missing or non-numeric text, so both are refused as no user id.
    const uint64_t userId = std::strtoull(Get(args, "user-id", "0").c_str(), nullptr, 10);
    if (userId == 0) return Fail("seed needs --user-id");
    // Defaults are 25 device rows and 3 MQTT rows, and device rows are numbered from index 1.
    const int rows = std::atoi(Get(args, "rows", "25").c_str());
    const int mqtt = std::atoi(Get(args, "mqtt", "3").c_str());
    return WithDatabase(args, [&](AdminStore& admin, std::string& error) {
        // MQTT rows are seeded only when every device row went in.
        return admin.SeedDeviceRows(userId, rows, 1, error) &&
               admin.SeedMqttRows(userId, mqtt, error);
    });
}

int PublishCommand(const Args& args) {
    const std::string data = Get(args, "data"), folder = Get(args, "folder"),
                      description = Get(args, "description");
    // All three options are required, and each must be non-empty.
    if (data.empty() || folder.empty() || description.empty())
        return Fail("publish needs --data, --folder and --description");
    std::string error;
    if (!webservice::PublishApplicationFiles(data, folder, description, error)) return Fail(error);
    std::printf("published %s into %s/%s\n", description.c_str(), data.c_str(), folder.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    // Fewer than two arguments means no command was given.
    if (argc < 2 || !ParseArgs(argc, argv, args)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string command = argv[1];
    if (command == "serve") return Serve(args);
    if (command == "init") return InitCommand(args);
    if (command == "adduser") return AddUserCommand(args);
    if (command == "seed") return SeedCommand(args);
    if (command == "publish") return PublishCommand(args);
    std::fputs(kUsage, stderr);
    return 2;
}
