// zev-render: renders design files without a window. Filled in with the design loader.
int main() { return 0; }
