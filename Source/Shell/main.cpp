// The skarvo program's entry point.
#include "Shell/ShellApp.h"
#include "Shell/StopRequests.h"
#include "Shell/TestHolds.h"

int main(int argc, char** argv) {
    // Comes first so every thread made after it inherits SIGTERM and SIGINT blocked.
    StopRequests_Begin();
    TestHolds_Install();
    int code;
    {
        ShellApp app;
        code = app.Main(argc, argv);
    }
    StopRequests_End();
    return code;
}
