// A popup toolkit over a plain shown window, for tests of the popups themselves.
#pragma once
#include <QWidget>

#include "core/app_paths.h"
#include "support/temp_env.h"
#include "ui/popups.h"

namespace hub::test {

class PopupHost : public PopupToolkit {
public:
    QWidget main;
    bool color_blind = false;

protected:
    QWidget* popup_main_window() override { return &main; }
    bool popup_color_blind() const override { return color_blind; }
};

// A test with `host` shown at a fixed place, and no icon file in the resource folder.
class PopupHostTest : public HubTest {
protected:
    void SetUp() override {
        HubTest::SetUp();
        set_resource_dir(root().string());
        host.main.setGeometry(100, 100, 900, 700);
        host.main.show();
    }
    void TearDown() override {
        set_resource_dir("");
        HubTest::TearDown();
    }

public:
    PopupHost host;
};

}  // namespace hub::test
