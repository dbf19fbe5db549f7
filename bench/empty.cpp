// The start-up floor: a C++ program that does nothing, compiled and linked
// exactly like the suite's programs.
int main() { return 0; }
