// The baseline for process start-up: a program that only starts and exits.
int main() { return 0; }
