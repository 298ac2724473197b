// Scripted answers for the outside commands the hub runs (the task list, the service
// query): the hub's run_command reaches `answer` instead of starting anything. Answers
// may come from worker threads; the record of calls is guarded.
//
//   test::ScriptedCommands commands;   // installed for the life of the object
//   commands.answer = [](const std::string& program, const std::vector<std::string>& args) { ... };
#pragma once
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace hub::test {

class ScriptedCommands {
public:
    using Answer = std::function<platform::CommandResult(const std::string& program, const std::vector<std::string>& args)>;

    ScriptedCommands() { platform::set_command_fake_for_testing(&ScriptedCommands::run, this); }
    ~ScriptedCommands() { platform::set_command_fake_for_testing(nullptr, nullptr); }
    ScriptedCommands(const ScriptedCommands&) = delete;
    ScriptedCommands& operator=(const ScriptedCommands&) = delete;

    Answer answer;

    // The program names (final path component) of the calls so far.
    std::vector<std::string> programs() const {
        std::lock_guard lock(mutex_);
        return programs_;
    }
    static platform::CommandResult output(int exit_code, const std::string& text) {
        platform::CommandResult r;
        r.started = true;
        r.exit_code = exit_code;
        r.output = text;
        return r;
    }
    static platform::CommandResult timed_out() {
        platform::CommandResult r;
        r.started = true;
        r.timed_out = true;
        return r;
    }

    // The RE lanes' two outside questions: the task list shows the mod manager while `*manager_running`,
    // and the gamepad driver's service is not there.
    static Answer mod_manager_and_no_driver(const std::atomic<bool>* manager_running) {
        return [manager_running](const std::string& program, const std::vector<std::string>&) {
            if (program.find("tasklist") != std::string::npos)
                return output(0, *manager_running ? "ModManager.exe  4242 Console 1 80,000 K" : "INFO: No tasks are running");
            if (program.find("sc.exe") != std::string::npos)
                return output(1060, "The specified service does not exist.");
            return platform::CommandResult{};
        };
    }

private:
    static platform::CommandResult run(const std::string& program, const std::vector<std::string>& args,
                                       const std::map<std::string, std::string>&, void* user) {
        auto* self = static_cast<ScriptedCommands*>(user);
        Answer answer;
        {
            std::lock_guard lock(self->mutex_);
            const auto slash = program.find_last_of("/\\");
            self->programs_.push_back(slash == std::string::npos ? program : program.substr(slash + 1));
            answer = self->answer;
        }
        if (answer) return answer(program, args);
        return {};
    }

    mutable std::mutex mutex_;
    std::vector<std::string> programs_;
};

}  // namespace hub::test
