// The skarvo program's entry point.
#include "Shell/ShellApp.h"
#include "Shell/StopRequests.h"

int main(int argc, char** argv) {
    StopRequests_Begin();
    ShellApp app;
    return app.Main(argc, argv);
}
