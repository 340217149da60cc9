// A private member is reachable from its class and the classes derived from it, not from
// outside.
class Account {
    private:
    int balance = 10;
    public:
    int peek(Account other) { return other.balance; }
};
class Savings : Account {
    int doubled() { return balance * 2; }
    int other(Account a) { return a.balance; }
};
int main() {
    Account a = new Account();
    int allowed = a.peek(a);
    return a.balance;
}
