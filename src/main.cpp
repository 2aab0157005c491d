// Program entry: the start-up and shutdown order of a run.
int main() { return 0; }
