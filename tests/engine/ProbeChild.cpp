// A child process for the host process test: runs until its input closes.
#include <cstdio>

int main()
{
    while (std::getchar() != EOF) {
    }
    return 0;
}
