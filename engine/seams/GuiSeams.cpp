#include "engine/seams/GuiSeams.h"

#include "engine/ConsoleView.h"
#include "engine/WidgetCallback.h"
#include "engine/seams/SeamCalls.h"

namespace {

class NullConsoleView : public ConsoleView {
public:
    void addLine(const char *, int) override {}
    void clear() override {}
    const char *getPrompt() const override { return prompt.get(); }
    void addHistory(const char *line) override { history.append(line); }
    int getNumHistory() const override { return history.size(); }
    const char *getHistory(int num) const override { return history[num].get(); }
    void setColor(int, const vec4 &) override {}
    void setPrompt(const char *text) override { prompt = text; }
    void setLock(int value) override { lock = value; }
    int getLock() const override { return lock; }
    void setActivity(int value) override { activity = value; }
    int getActivity() const override { return activity; }

private:
    String prompt;
    Vector<String> history;
    int lock = 0;
    int activity = 0;
};

} // namespace

ConsoleView *createConsoleView(Gui *, const char *, int) {
    return new NullConsoleView();
}

WidgetDialogMessage::WidgetDialogMessage(Gui *) {
    SeamCalls::record("WidgetDialogMessage::WidgetDialogMessage");
}

WidgetDialogMessage::~WidgetDialogMessage() {
    delete ok;
    delete cancel;
    SeamCalls::record("WidgetDialogMessage::~WidgetDialogMessage");
}

void WidgetDialogMessage::setOkClicked(WidgetCallbackBase *callback) {
    delete ok;
    ok = callback;
}

void WidgetDialogMessage::setCancelClicked(WidgetCallbackBase *callback) {
    delete cancel;
    cancel = callback;
}
