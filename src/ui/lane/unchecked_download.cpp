/*
 * Lets a worker put a yes/no question to the user: the returned consent posts the popup to the UI
 * thread and blocks on a future until the popup's answer is set. It must not be called on the UI
 * thread, which would then wait for itself.
 */
#include "ui/lane/unchecked_download.h"

#include <future>
#include <memory>

#include "core/event_log.h"
#include "ui/lane/lane_host.h"
#include "ui/popups.h"

namespace hub {

UncheckedFileConsent ask_user_about_unchecked_file(LaneHost& host, const std::optional<std::string>& game_key,
                                                   std::string advice) {
    // The consent holds only the host's address, so the host must outlive it; key and advice are
    // copied.
    LaneHost* h = &host;
    const std::string key = game_key.value_or("");
    return [h, key, advice](const FileFacts& facts) {
        // Shared, since std::function needs a copyable callable and a promise can only be moved.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> result = answer->get_future();
        h->post_to_ui([h, key, advice, facts, answer] {
            bool yes = false;
            try {
                yes = h->popups().ask_yes_no(unchecked_file_question(facts, advice), UNCHECKED_FILE_HEADING);
                if (yes) {
                    Json details = Json::object();
                    details["file"] = facts.name;
                    details["size"] = facts.size;
                    details["sha256"] = facts.sha256;
                    // Inside the try: if recording throws, the Yes turns into a no.
                    append_event_log("accept_unchecked_download", key, details);
                }
            } catch (...) {
                yes = false;
            }
            answer->set_value(yes);
        });
        try {
            return result.get();
        } catch (const std::future_error&) {
            return false;  // the question was dropped with the window
        }
    };
}

}  // namespace hub
