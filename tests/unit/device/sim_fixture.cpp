/*
 * Each test gets its own surroundings for the simulated device. SetUp creates registry and state
 * folders in the test's temporary folder and points the library at them through PASSTHRU_DIR and
 * PASSTHRU_SIM_STATE. TearDown closes any device still open through the shared dll instance,
 * unloads it and clears those variables. Register and SetFaults write files the simulator reads;
 * Journal parses its journal one JSON object per line.
 */
#include "sim_fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <sstream>

#include "platform/json_text.h"

void SimTest::SetUp() {
    const char* home = std::getenv("HOME");
    // HOME is saved so TearDown can put it back; an unset HOME comes back as an empty value.
    m_home = home ? home : "";
    ::mkdir(RegistryDir().c_str(), 0755);
    ::mkdir(StateDir().c_str(), 0755);
    setenv("PASSTHRU_DIR", RegistryDir().c_str(), 1);
    setenv("PASSTHRU_SIM_STATE", StateDir().c_str(), 1);
}

void SimTest::TearDown() {
    if (m_deviceId != 0) {  // also when a test unloaded the library while the device was open
        // Close needs the library's entry points, so a library a test unloaded is loaded again
        // first.
        if (!dll->IsLoaded()) dll->LoadDll(SIM_LIBRARY);
        dll->Close(m_deviceId);
    }
    // dll is a process-wide instance, and freeing it here makes the next test start with nothing
    // loaded.
    dll->FreeDll();
    unsetenv("PASSTHRU_DIR");
    unsetenv("PASSTHRU_SIM_STATE");
    setenv("HOME", m_home.c_str(), 1);
}

void SimTest::Register(const std::string& file, const std::string& json) {
    testutil::WriteFile(RegistryDir() + "/" + file + ".json", json);
}

void SimTest::SetFaults(const std::string& lines) {
    testutil::WriteFile(StateDir() + "/faults", lines);
}

J2534_ULONG SimTest::ConnectSim(const char* name) {
    EXPECT_TRUE(dll->LoadDll(SIM_LIBRARY)) << dll->LastErrorDetail();
    EXPECT_EQ(dll->Open(name, &m_deviceId), STATUS_NOERROR);
    J2534_ULONG channel = 0;
    EXPECT_EQ(dll->Connect(m_deviceId, PROTOCOL_DEVICE_MGMT, 0, 0, &channel), STATUS_NOERROR);
    EXPECT_NE(channel, 0u);
    return channel;
}

std::vector<json::jobject> SimTest::Journal() const {
    std::vector<json::jobject> lines;
    std::istringstream in(testutil::ReadFile(StateDir() + "/journal"));
    std::string line;
    while (std::getline(in, line)) lines.push_back(json::jobject::parse(line));
    return lines;
}

std::vector<json::jobject> SimTest::Ioctls() const {
    std::vector<json::jobject> out;
    for (auto& o : Journal())
        if (Text(o, "call") == "PassThruIoctl") out.push_back(o);
    return out;
}

std::string Text(const json::jobject& o, const std::string& key) {
    const std::string v = o.get(key);
    std::string text;
    // Only values that begin with a quote are unescaped; numbers such as status come back as their
    // text, e.g. "1".
    if (!v.empty() && v.front() == '"' && platform::JsonScanner(v).String(&text)) return text;
    return v;
}
