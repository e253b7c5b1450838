#pragma once
// File dialogs that answer at once with what the test set, and record what they were asked.
#include "file_dialogs.h"

#include <functional>
#include <memory>
#include <vector>

namespace veltrane::test {

class FakeFileDialogs final : public FileDialogs {
public:
    using OpenAnswer = Result<std::optional<PickedFile>>;
    using SaveAnswer = Result<std::optional<QString>>;

    struct SaveRequest {
        QString title, suggestedName, extension; // the default extension
        QStringList extensions;
    };

    QCoro::Task<OpenAnswer> openImage(const QString& folder) override {
        ++opens;
        openFolders.push_back(folder);
        if (onOpen)
            onOpen();
        // A copy: co_return may move from what it is given, and the answer serves every call.
        OpenAnswer answer = openAnswer;
        co_return answer;
    }

    QCoro::Task<SaveAnswer> saveFile(const QString& title, const QString& suggestedName,
                                     const QStringList& extensions) override {
        saveRequests.push_back({title, suggestedName, extensions.value(0), extensions});
        if (onSave)
            onSave();
        SaveAnswer answer = saveAnswer;
        co_return answer;
    }

    QCoro::Task<SaveAnswer> chooseFolder(const QString& title, const QString& folder) override {
        folderRequests.push_back(title);
        folderStarts.push_back(folder);
        SaveAnswer answer = folderAnswer;
        co_return answer;
    }

    QCoro::Task<Replacing> confirmReplacing(const QString&, const QStringList& names) override {
        replaceQuestions.push_back(names);
        co_return replaceAnswer;
    }

    // Every dialog is cancelled unless a test says otherwise.
    OpenAnswer openAnswer{std::optional<PickedFile>()};
    SaveAnswer saveAnswer{std::optional<QString>()};
    int opens = 0;
    std::vector<QString> openFolders;
    std::vector<SaveRequest> saveRequests;
    SaveAnswer folderAnswer{std::optional<QString>()};
    Replacing replaceAnswer = Replacing::Cancel;
    QStringList folderRequests;
    QStringList folderStarts; // the folder each one started in
    std::vector<QStringList> replaceQuestions;
    // Run while the dialog is "open", before it answers.
    std::function<void()> onOpen;
    std::function<void()> onSave;
};

// A save dialog that always answers `path`.
inline std::shared_ptr<FakeFileDialogs> savingAt(const QString& path) {
    auto dialogs = std::make_shared<FakeFileDialogs>();
    dialogs->saveAnswer = std::optional<QString>(path);
    return dialogs;
}

} // namespace veltrane::test
