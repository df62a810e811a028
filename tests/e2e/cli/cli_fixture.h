// The staged command-line tool run as a process of its own from a program folder of the
// test's, against the simulated device (registry store and state folder of the test) and,
// where a test starts one, the reference web service.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sim_fixture.h"

struct CliRun {
    int code = -1;  // exit code; -1 when it did not end by itself
    std::string out, err;
};

class CliTest : public SimTest {
protected:
    void SetUp() override;

    // Runs `velkor args...` with the test's environment plus `env` ("NAME=value").
    CliRun Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {});

    // Registers `name` with the library at `library` (the simulated device by default).
    void RegisterDevice(const std::string& name, const std::string& library = SIM_LIBRARY);

    // The journal entries of Ioctl calls whose command is `command`.
    std::vector<json::jobject> Commands(const std::string& command) const;

    // The image of the last transfer the simulated device accepted ("" when none).
    std::string ReceivedImage() const;

    testutil::TempDir folder;
    std::string program = folder / "program";
};

// Bytes of `size` that differ from block to block.
std::string TestBytes(std::size_t size, int seed);
