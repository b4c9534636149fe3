/*
 * Starts the widget tests by handing the command line to the shared runner and returning its
 * result.
 */
#include "support/qt_test_support.h"

int main(int argc, char** argv) { return mivona::testing::RunWidgetTests(argc, argv); }
