// The skarvo program's entry point.
#include "Shell/ShellApp.h"

int main(int argc, char** argv) {
    ShellApp app;
    return app.Main(argc, argv);
}
