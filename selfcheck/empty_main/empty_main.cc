// A program that does nothing: the baseline of the self-check programs.
int main()
{
    return 0;
}
