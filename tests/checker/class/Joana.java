// Right, in a file not named after its class.
import java.util.Scanner;

public class Soma {
    public static void main(String[] args) {
        Scanner in = new Scanner(System.in);
        System.out.print("Digite um numero: ");
        System.out.flush();
        int first = in.nextInt();
        System.out.print("\nDigite outro numero: ");
        System.out.flush();
        int second = in.nextInt();
        System.out.print("\n \n \n " + first + "+" + second + "=" + (first + second));
    }
}
