// Links one library whole with the libraries below it and nothing else;
// there is nothing to run.
int main() { return 0; }
