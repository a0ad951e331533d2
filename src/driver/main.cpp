// Program entry; the archive driver is being built.
int main() { return 0; }
