// The confirmation of a removal that would also take files no hub record names.
#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include "core/app_paths.h"
#include "support/temp_env.h"
#include "support_gui/popup_driver.h"
#include "support_gui/popup_host.h"
#include "ui/lane/unrecorded_prompt.h"
#include "ui/popups.h"
#include "ui/styles.h"

namespace hub {
namespace {

using UnrecordedPromptTest = test::PopupHostTest;

// Keeping the listed files is the safe way on, so it is the emphasised first button; the
// question ends with the three ways on it offers, not a yes/no "Continue?".
TEST_F(UnrecordedPromptTest, KeepingTheListedFilesIsTheDefaultAndEachButtonAnswersItsWay) {
    const std::vector<std::string> listed = {"C:\\Games\\RE2\\re2_fw_config.txt"};
    struct Case {
        const char* press;
        std::optional<std::vector<std::string>> agreed;  // nothing: the user stopped
    };
    const Case cases[] = {{UNRECORDED_KEEP, std::vector<std::string>{}},
                          {UNRECORDED_REMOVE_ALL, listed},
                          {"Cancel", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        std::vector<std::pair<std::string, std::string>> buttons;  // text, style
        std::string message;
        test::on_next_popup([&](QDialog* d) {
            message = test::popup_message(d);
            for (QPushButton* b : test::popup_buttons(d))
                buttons.emplace_back(b->text().toStdString(), style_name_of(b));
            for (QPushButton* b : test::popup_buttons(d))
                if (b->text().toStdString() == c.press) b->click();
        });
        const std::optional<UnrecordedConsent> consent =
            confirm_removal(host, "Full Mod Uninstall for RE2\n\nContinue?", {}, listed);
        ASSERT_EQ(consent.has_value(), c.agreed.has_value());
        if (consent) {
            EXPECT_EQ(consent->agreed(), *c.agreed);
        }
        EXPECT_EQ(buttons, (std::vector<std::pair<std::string, std::string>>{{UNRECORDED_KEEP, "Accent.TButton"},
                                                                             {UNRECORDED_REMOVE_ALL, DANGER_BUTTON_STYLE},
                                                                             {"Cancel", "Ghost.TButton"}}));
        EXPECT_EQ(message.find("Continue?"), std::string::npos) << message;
        const std::string ending = std::string("\n\n") + UNRECORDED_KEEP + ": ";
        EXPECT_NE(message.find(ending), std::string::npos) << message;
        EXPECT_NE(message.find(std::string("\n") + UNRECORDED_REMOVE_ALL + ": "), std::string::npos) << message;
        EXPECT_NE(message.find("\nCancel: "), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace hub
