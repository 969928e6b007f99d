#pragma once
#include <QWidget>

class QListWidget;
class QTextBrowser;

// The program's own viewer of its HTML manual: the manual's table of contents
// (its numbered sections) beside the text.  One window, reused by every call.
class HelpViewer : public QWidget {
    Q_OBJECT
public:
    // Shows the manual at path in the one viewer, creating it on first use;
    // false (and nothing shown) when the file cannot be read.
    static bool Show(const QString& path);
    // The viewer while it exists, else null.
    static HelpViewer* Instance();

    QListWidget* Contents;
    QTextBrowser* Browser;

private:
    HelpViewer();
    bool load(const QString& path);
    void fillContents();
    void showSection(int blockNumber);
};
