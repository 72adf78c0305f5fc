// The program entry; the whole start-up order lives in shell/main/startup.cpp.
#include "shell/main/hooks.h"
#include "shell/main/startup.h"

int main(int argc, char **argv)
{
    fixed_files_digest_register();
    return rutline_main(argc, argv);
}
