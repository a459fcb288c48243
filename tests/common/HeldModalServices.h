// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEventLoop>
#include <algorithm>
#include <vector>

#include "platform/ModalServices.h"

// Message boxes and file choosers stay open, as they do before a person, until the test
// closes the innermost: a box then answers OK, or No when it asks; a chooser cancels.
class HeldModalServices : public ScriptedModalServices {
public:
    int MessageBox(QWidget* owner, const QString& text, UINT type) override {
        ScriptedModalServices::MessageBox(owner, text, type);
        Hold();
        return (type & MB_TYPEMASK) == MB_OK ? IDOK : IDNO;
    }
    bool ChooseFileName(QWidget* owner, const FileChooserRequest& request, QString* path) override {
        ScriptedModalServices::ChooseFileName(owner, request, path);
        Hold();
        return false;
    }
    int Open() const { return static_cast<int>(loops_.size()); }
    void CloseInnermost() {
        if (!loops_.empty()) loops_.back()->quit();
    }
    int asked = 0;    // boxes and choosers opened
    int maxOpen = 0;  // the most open at once

private:
    void Hold() {
        ++asked;
        maxOpen = std::max(maxOpen, Open() + 1);
        QEventLoop loop;
        loops_.push_back(&loop);
        loop.exec();
        loops_.pop_back();
    }
    std::vector<QEventLoop*> loops_;
};
