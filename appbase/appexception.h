#pragma once
// The program's one error handler. No exception crosses Qt's event loop: event handlers run
// inside the application's notify override, and every slot is wrapped by Guard; both hand the
// message to the handler, which shows it (tests install their own).
#include <QApplication>
#include <QString>

#include <functional>
#include <type_traits>

namespace glint {

using TExceptionHandler = std::function<void(const QString& message)>;
// An empty handler restores the standard one: a message box with the exception's message.
void SetExceptionHandler(TExceptionHandler handler);
// Runs before every message the handler shows (the main window ends running library scans).
void SetExceptionPrelude(std::function<void()> prelude);
// Called from a catch block: hands the exception being handled to the handler.
void HandleCurrentException();

// The program's plain message (information, no question): a message box with the program's
// name, or the handler tests install. An empty handler restores the message box.
using TMessageHandler = std::function<void(const QString& text)>;
void SetMessageHandler(TMessageHandler handler);
void ShowMessage(const QString& text);

// Wraps a slot so that an exception it raises reaches the handler; arguments the slot does not
// take are dropped (a triggered(bool) may run a slot without arguments).
template <class F>
auto Guard(F f)
{
    return [f = std::move(f)](auto&&... args) mutable {
        try {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        } catch (...) {
            HandleCurrentException();
        }
    };
}

class TGlintApplication : public QApplication {
public:
    TGlintApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace glint
