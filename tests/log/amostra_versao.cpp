// A program that only carries its version section, read back by the tests.
int main() { return 0; }
