import '../assets/studio.css';
import { start } from './core/start';

void start();
