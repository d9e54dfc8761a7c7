/* Stands in for the messaging program: starts the command it is given as its child, so that the
   child's parent is this executable, and ends with the child's exit code. */
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 100;
    pid_t filho = fork();
    if (filho < 0)
        return 101;
    if (filho == 0) {
        execv(argv[1], argv + 1);
        _exit(102);
    }
    int estado = 0;
    if (waitpid(filho, &estado, 0) < 0)
        return 103;
    return WIFEXITED(estado) ? WEXITSTATUS(estado) : 104;
}
