// Wrong: console.log ends the last line, which the program leaves open.
const lines = require("fs").readFileSync(0, "utf8").split("\n");
const first = parseInt(lines[0]);
const second = parseInt(lines[1]);
process.stdout.write("Digite um numero: \nDigite outro numero: ");
console.log("\n \n \n " + first + "+" + second + "=" + ((first + second) | 0));
