// The one QApplication of the window tests, named as the program, made
// before the first test and gone after the last. A test program that links
// the window helpers of JanelaTeste.cpp brings its own.

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace tnt {

namespace {

class AmbienteQt : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char nome[] = "tornivo_gui_tests";
        static char* argv[] = {nome, nullptr};
        FApp = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Tornivo"));
    }
    void TearDown() override { FApp.reset(); }

private:
    std::unique_ptr<QApplication> FApp;
};

[[maybe_unused]] const auto* gAmbiente = ::testing::AddGlobalTestEnvironment(new AmbienteQt);

} // namespace

} // namespace tnt
