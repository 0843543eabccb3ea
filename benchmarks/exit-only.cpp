// The machine's limit for starting and ending a program and for its peak memory: linked
// as the programs are, it only exits.
int main() { return 0; }
